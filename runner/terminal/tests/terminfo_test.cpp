/*
 * Checks how a terminal description is obtained: finding the compiled terminfo file, parsing it,
 * naming its capabilities, and falling back to a built-in description. The parser is held against
 * three kinds of input: installed entries compared with what infocmp prints, fixtures compiled by
 * tic, and files put together byte by byte for limits and errors. The search tests build small
 * directory trees in scratch directories, and the last group sets environment variables to run
 * search, parser and fallback together. Capabilities are stored by position in a file, so a wrong
 * order in the name tables would put values under the wrong names.
 */
#include "testrun/terminal/internal/terminfo.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "terminal_test_support.hpp"
#include "test_support/terminfo.hpp"
#include "test_support/windows_skip.hpp"
#include "testrun/platform/internal/special_files.hpp"
#include "testrun/terminal/internal/capability_names.hpp"
#include "testrun/terminal/internal/expand.hpp"

namespace {

using terminal_test::compile_with_tic;
using terminal_test::EnvGuard;
using terminal_test::FIXTURES;
using terminal_test::read_file;
using terminal_test::scratch_dir;
using terminal_test::write_file;
using test_support::terminfo_database;
using testrun::terminal::TerminalDescription;

// Stored low byte first, as 1A 01. Each number in such a file takes two bytes.
constexpr std::uint16_t MAGIC_16 = 0x011A;
// Stored as 1E 02. Numbers take four bytes here, but the header fields and the string offsets keep
// two.
constexpr std::uint16_t MAGIC_32 = 0x021E;

// Builds compiled files byte by byte, little-endian.
struct Bytes {
  std::string data;
  // Keeps only the low byte, which is why u16 can pass v >> 8 without masking it.
  Bytes& u8(unsigned v) {
    data.push_back(static_cast<char>(v & 0xFF));
    return *this;
  }
  // The low byte goes first: 0x011A becomes 1A 01.
  Bytes& u16(unsigned v) { return u8(v).u8(v >> 8); }
  Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  // A plain literal passed here ends at its first NUL, so data with NULs in it has to come as a
  // std::string built with a length.
  Bytes& raw(std::string_view s) {
    data.append(s);
    return *this;
  }
  // Writes the six 16-bit fields: magic, bytes of names, number of booleans, numbers and string
  // offsets, and bytes of the string table. The sizes are signed so that tests can pass negative
  // ones; -1 is stored as 0xFFFF. Nothing checks them against the data added afterwards, which
  // lets a test build a file that contradicts its header.
  Bytes& header(unsigned magic, int names, int bools, int numbers, int offsets, int table) {
    u16(magic);
    for (int v : {names, bools, numbers, offsets, table}) u16(static_cast<unsigned>(v) & 0xFFFF);
    return *this;
  }
};

std::filesystem::path system_entry(const std::string& name) {
  // An empty search stands for no environment and no home, so only the system directories are
  // looked at.
  auto path = testrun::terminal::find_terminfo_file(name, testrun::terminal::terminfo_search_dirs({}));
  // ASSERT macros cannot be used in a function that returns a value, so an absent entry is
  // recorded here and an empty path goes back to the caller.
  EXPECT_TRUE(path.has_value()) << name << ": install ncurses-base/ncurses-term";
  return path.has_value() ? *path : std::filesystem::path();
}

// ---- Real entries of the system database -------------------------------------------

// What infocmp says about an entry's standard capabilities: booleans, numbers and the
// long names of the present strings.
struct InfocmpView {
  std::vector<std::string> booleans;
  std::map<std::string, std::uint32_t> numbers;
  // Strings are compared by long name because the short name table has no names for the
  // placeholder positions.
  std::vector<std::string> string_long_names;
};

// One capability per line after the comment and the names line.
std::vector<std::string> infocmp_lines(const std::string& name, const char* flags) {
  std::istringstream in(test_support::infocmp_output(name, flags));
  std::vector<std::string> lines;
  std::string line;
  for (int skip = 0; skip < 2 && std::getline(in, line); ++skip) {
  }
  while (std::getline(in, line)) {
    // Capability lines are indented, so the name starts at the first character that is not blank;
    // blank lines are dropped.
    const auto start = line.find_first_not_of(" \t");
    if (start != std::string::npos) lines.push_back(line.substr(start));
  }
  return lines;
}

InfocmpView infocmp(const std::string& name) {
  InfocmpView view;
  for (const auto& line : infocmp_lines(name, "")) {
    // The first of these characters ends the name and tells the type: a comma for a boolean, # for
    // a number, = for a string.
    const auto cut = line.find_first_of("#=,");
    const std::string cap = line.substr(0, cut);
    if (line[cut] == ',') view.booleans.push_back(cap);
    // Base 0 lets stoul take the number in decimal or with a 0x prefix.
    if (line[cut] == '#') view.numbers[cap] = static_cast<std::uint32_t>(std::stoul(line.substr(cut + 1), nullptr, 0));
  }
  // A second run prints long names, and only the strings are taken from it.
  for (const auto& line : infocmp_lines(name, "-L")) {
    const auto cut = line.find_first_of("#=,");
    if (line[cut] == '=') view.string_long_names.push_back(line.substr(0, cut));
  }
  return view;
}

// The long name of a string capability key (placeholder positions are keyed by it already).
std::string long_name(std::string_view key) {
  // The short and long name tables run in parallel, so a position found in one is valid in the
  // other. A key that is not in the short table is already a long name and is returned as it is.
  const auto names = testrun::terminal::string_names();
  const auto found = std::find(names.begin(), names.end(), key);
  if (found == names.end()) return std::string(key);
  return std::string(testrun::terminal::string_long_names()[static_cast<std::size_t>(found - names.begin())]);
}

// The map with the default comparator, to compare with expectations.
template <class K, class V, class C>
std::map<K, V> plain(const std::map<K, V, C>& m) {
  return std::map<K, V>(m.begin(), m.end());
}

// A std::map iterates in key order, so expected lists have to be written in sorted order.
template <class Map>
std::vector<std::string> keys(const Map& map) {
  std::vector<std::string> out;
  for (const auto& [key, value] : map) out.push_back(key);
  return out;
}

// Takes a copy, so the caller's list keeps its order. It is needed because infocmp and the maps
// list names in different orders.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

struct RealEntry {
  const char* name;
  std::uint16_t magic;
  // No value means that the entry must not have the number at all, as for dumb.
  std::optional<std::uint32_t> colors;
};

class RealEntryTest : public testing::TestWithParam<RealEntry> {};

TEST_P(RealEntryTest, AgreesWithInfocmp) {
  const RealEntry& entry = GetParam();
  const auto path = system_entry(entry.name);
  const std::string bytes = read_file(path);
  // Makes sure that the two magic bytes exist before they are indexed.
  ASSERT_GE(bytes.size(), 2U);
  // The bytes go through unsigned char because plain char may be signed, and a byte from 0x80 up
  // would then become negative.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8), entry.magic);

  const auto parsed = testrun::terminal::read_terminfo_file(path);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->names.front(), entry.name);
  const auto colors = parsed->numbers.find("colors");
  // Both sides are optionals, so an absent number and a wrong number each fail the same check.
  EXPECT_EQ(colors == parsed->numbers.end() ? std::nullopt : std::optional(colors->second), entry.colors);

  // infocmp leaves out the termcap-only capabilities, and reads a 32-bit number of
  // 0xFFFFFFFF as absent, which this reader keeps as present.
  const InfocmpView expected = infocmp(entry.name);
  std::vector<std::string> booleans;
  for (const auto& [name, set] : parsed->booleans) {
    // The OT prefix marks the termcap-only names, which the expected list does not have.
    if (!name.starts_with("OT")) booleans.push_back(name);
  }
  std::map<std::string, std::uint32_t> numbers;
  for (const auto& [name, value] : parsed->numbers) {
    if (value != 0xFFFFFFFFU) numbers[name] = value;
  }
  std::vector<std::string> strings;
  for (const auto& [key, value] : parsed->strings) strings.push_back(long_name(key));
  EXPECT_EQ(sorted(booleans), sorted(expected.booleans));
  EXPECT_EQ(numbers, expected.numbers);
  EXPECT_EQ(sorted(strings), sorted(expected.string_long_names));
  // An entry with colours must have listed some strings, so the comparison above cannot pass for
  // it with two empty lists. An entry without colours is exempt.
  EXPECT_FALSE(expected.string_long_names.empty() && entry.colors.has_value());
}

INSTANTIATE_TEST_SUITE_P(SystemDatabase, RealEntryTest,
                         testing::Values(RealEntry{"xterm", MAGIC_16, 8}, RealEntry{"xterm-256color", MAGIC_32, 256},
                                         RealEntry{"linux", MAGIC_16, 8}, RealEntry{"dumb", MAGIC_16, std::nullopt}),
                         [](const auto& param_info) {
                           // A test name may hold only letters, digits and underscores, so
                           // "xterm-256color" has to become "xterm_256color".
                           std::string name = param_info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(RealEntry, Xterm256ColourSetafExpandsForEveryRange) {
  const auto parsed = testrun::terminal::read_terminfo_file(system_entry("xterm-256color"));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  const std::string& setaf = parsed->strings.at("setaf");
  // One colour for each branch of the capability: below 8, from 8 to 15, and from 16 on.
  for (const auto& [colour, expected] :
       std::vector<std::pair<std::int32_t, std::string>>{{2, "\x1b[32m"}, {10, "\x1b[92m"}, {200, "\x1b[38;5;200m"}}) {
    const std::int32_t params[] = {colour};
    EXPECT_EQ(testrun::terminal::expand_capability(setaf, params).value(), expected) << colour;
  }
  EXPECT_EQ(parsed->strings.at("sgr0"), "\x1b(B\x1b[m");
}

// Every truncation of a real file short of its standard sections is an error, never a
// crash or an over-read; what follows them (extended data) is not needed.
TEST(RealEntry, EveryTruncationFails) {
  const std::string bytes = read_file(system_entry("xterm-256color"));
  ASSERT_GE(bytes.size(), 12U);
  // Reads header field i from bytes 2i and 2i + 1, low byte first. Field 0 is the magic, so the
  // sizes start at 1.
  auto field = [&](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  const std::size_t names = field(1), booleans = field(2), numbers = field(3), offsets = field(4), table = field(5);
  // The header is six fields of two bytes, 12 in all. Names and booleans are padded to an even
  // length: 5 bytes together would need 1 more. Numbers count four bytes each because this entry
  // uses the 32-bit format, while offsets stay at two.
  const std::size_t standard = 12 + names + booleans + (names + booleans) % 2 + numbers * 4 + offsets * 2 + table;
  // Data after the standard sections is needed here, or the loop would see a successful parse only
  // at the full length.
  ASSERT_GT(bytes.size(), standard);  // ncurses appends extended capabilities
  for (std::size_t length = 0; length <= bytes.size(); ++length) {
    const auto parsed = testrun::terminal::parse_terminfo(std::string_view(bytes).substr(0, length));
    // Checks both directions: a cut before the standard end must fail, and one at or after it must
    // parse, even in the middle of the extended data.
    ASSERT_EQ(parsed.has_value(), length >= standard) << length;
    if (!parsed.has_value()) {
      EXPECT_EQ(parsed.error(), "invalid file: unexpected end of file") << length;
    }
  }
}

// ---- Fixtures compiled with tic (the entries of FIXTURES) -------------------------------

TEST(TicFixture, SixteenBitFormat) {
  const auto db = terminfo_database(FIXTURES);
  // The database files an entry under the first letter of its name, hence the "f" directory.
  const std::string bytes = read_file(db / "f" / "fx16");
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x1a\x01", 2));
  const auto parsed = testrun::terminal::parse_terminfo(bytes);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // The names field is split at each |, and the description text at its end is kept as the last
  // name.
  EXPECT_EQ(parsed->names, (std::vector<std::string>{"fx16", "fx16-alias", "small 16-bit fixture"}));
  EXPECT_EQ(keys(parsed->booleans), (std::vector<std::string>{"am", "bce"}));
  EXPECT_EQ(parsed->numbers.at("colors"), 8U);
  EXPECT_EQ(parsed->numbers.at("cols"), 80U);
  // Together with the two lookups above, this shows that no other number was read.
  EXPECT_EQ(parsed->numbers.size(), 2U);
  // Placeholder positions are keyed by long name.
  const std::map<std::string, std::string, std::less<>> strings{
      {"setaf", "\x1b[3%p1%dm"}, {"setab", "\x1b[4%p1%dm"}, {"sgr0", "\x1b[0m"},    {"bell", "\x07"},
      {"clr_eol", "\x1b[K"},     {"clr_eos", "\x1b[J"},     {"key_f20", "\x1b[34~"}};
  // The whole map is compared, so a string that should be absent would fail here as well.
  EXPECT_EQ(parsed->strings, strings);
}

TEST(TicFixture, ThirtyTwoBitFormatWhenANumberNeedsIt) {
  const auto db = terminfo_database(FIXTURES);
  const std::string bytes = read_file(db / "f" / "fx32");
  // The magic 0x021E, low byte first. The format applies to the whole file, so the small number
  // below is stored in four bytes too.
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x1e\x02", 2));
  const auto parsed = testrun::terminal::parse_terminfo(bytes);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->numbers.at("colors"), 16U);
  // 65536 is one more than 16 bits can hold, which is what makes tic choose the wide format.
  EXPECT_EQ(parsed->numbers.at("pairs"), 65536U);
  EXPECT_EQ(parsed->strings.at("sgr0"), "\x1b[0m");
}

TEST(TicFixture, ExtendedCapabilitiesAreIgnored) {
  const auto plain = terminfo_database(FIXTURES, false);
  const auto extended = terminfo_database(FIXTURES, true);
  const std::string with_ext = read_file(extended / "f" / "fxext");
  // Shows that the extended data is really in the file; without it the checks below would prove
  // nothing about ignoring it.
  EXPECT_GT(with_ext.size(), read_file(plain / "f" / "fxext").size());
  const auto parsed = testrun::terminal::parse_terminfo(with_ext);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_TRUE(parsed->booleans.empty());
  EXPECT_EQ(keys(parsed->strings), (std::vector<std::string>{"op", "setab", "setaf"}));
}

// Every standard capability tic stores lands under its own name: a fixture sets each one
// (except the placeholders, whose short names the tables do not hold, and the termcap-only
// tail from OTi2 on, which tic does not store) to a value naming its position.
TEST(TicFixture, NameTablesFollowTheStandardOrder) {
  SKIP_ON_WINDOWS(test_support::needs_linux_program(
      "tic", "this test on Linux (the fixture is made from the name tables, the same source on both systems)"));
  // Terminfo source starts with a line of names separated by |, and each capability then follows
  // on an indented line ending in a comma.
  std::string source = "allcaps|every standard capability,\n";
  std::map<std::string, bool> want_booleans;
  std::map<std::string, std::uint32_t> want_numbers;
  std::map<std::string, std::string> want_strings;
  // Leaves out the termcap-only booleans and numbers, so they are neither set in the source nor
  // expected back.
  auto stored = [](std::string_view name) { return !name.starts_with("OT"); };
  for (const auto name : testrun::terminal::boolean_names()) {
    if (!stored(name)) continue;
    source += "\t" + std::string(name) + ",\n";
    want_booleans[std::string(name)] = true;
  }
  for (std::size_t i = 0; i < testrun::terminal::number_names().size(); ++i) {
    const auto name = testrun::terminal::number_names()[i];
    if (!stored(name)) continue;
    // The value comes from the position, so each number is distinct: "colors" at 13 gets 113. Two
    // swapped names in the table would then show up as two wrong values.
    source += "\t" + std::string(name) + "#" + std::to_string(100 + i) + ",\n";
    want_numbers[std::string(name)] = static_cast<std::uint32_t>(100 + i);
  }
  for (std::size_t i = 0; i < testrun::terminal::string_names().size(); ++i) {
    const auto name = testrun::terminal::string_names()[i];
    // acsc is rewritten by tic from the box-drawing capabilities.
    if (name == testrun::terminal::PLACEHOLDER_NAME || i >= 394 || name == "acsc") continue;
    // Position 39, sgr0, gets "Q39Q". The value has no character that needs escaping in terminfo
    // source.
    const std::string value = "Q" + std::to_string(i) + "Q";
    source += "\t" + std::string(name) + "=" + value + ",\n";
    want_strings[std::string(name)] = value;
  }
  const auto db = compile_with_tic(source);
  auto parsed = testrun::terminal::read_terminfo_file(db / "a" / "allcaps");
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // Ties the limit of 394 in the loop above to the name it stands for; an entry added to or
  // removed from the table before it makes this fail.
  EXPECT_EQ(testrun::terminal::string_names()[394], "OTi2");
  // The source does not set acsc, but tic may still store one, so it is removed before the maps
  // are compared.
  parsed->strings.erase("acsc");
  EXPECT_EQ(plain(parsed->booleans), want_booleans);
  EXPECT_EQ(plain(parsed->numbers), want_numbers);
  EXPECT_EQ(plain(parsed->strings), want_strings);
}

// The sizes are also the largest counts the parser accepts: the error rows further down use 45, 40
// and 415, one more than each. The long name table has to match the short one in length, because
// positions are shared between them.
TEST(CapabilityNames, TableShapes) {
  EXPECT_EQ(testrun::terminal::boolean_names().size(), 44U);
  EXPECT_EQ(testrun::terminal::number_names().size(), 39U);
  EXPECT_EQ(testrun::terminal::string_names().size(), 414U);
  EXPECT_EQ(testrun::terminal::string_long_names().size(), 414U);
  EXPECT_EQ(testrun::terminal::boolean_names().back(), "OTxr");
  EXPECT_EQ(testrun::terminal::number_names()[13], "colors");
  EXPECT_EQ(testrun::terminal::number_names().back(), "OTkn");
  // Positions 1, 6 and 7 are placeholders, so their key is the long name; the others keep the
  // short one. Position 413 is the last.
  const std::pair<std::size_t, std::string_view> looked_up[] = {
      {39, "sgr0"},  {131, "sgr"}, {297, "op"},    {359, "setaf"}, {360, "setab"},
      {413, "box1"}, {1, "bell"},  {6, "clr_eol"}, {7, "clr_eos"}, {0, "cbt"}};
  for (const auto& [index, key] : looked_up) EXPECT_EQ(testrun::terminal::string_capability_key(index), key) << index;
  // A position just past the table gives an empty key.
  EXPECT_EQ(testrun::terminal::string_capability_key(414), "");
}

// ---- Hand-made files ------------------------------------------------------------------

// A well-formed 16-bit file: names "t|test", booleans bw=1 am=2 xsb=1, alignment byte,
// numbers cols=80 it=0xFFFF lines=0xFFFE, strings cbt="A", bel empty, cr absent, csr="BC".
Bytes good_file(unsigned magic = MAGIC_16) {
  // The same content can be built in either format, and the magic decides the width of the
  // numbers. The string table is 5 bytes, with "A" at offset 0 and "BC" at offset 2.
  Bytes b;
  // The length of 7 is given explicitly to keep the NUL that ends the names.
  b.header(magic, 7, 3, 3, 4, 5).raw(std::string("t|test\0", 7)).u8(1).u8(2).u8(1);  // 7 + 3 even: no pad
  if (magic == MAGIC_16)
    b.u16(80).u16(0xFFFF).u16(0xFFFE);
  else
    b.u32(80).u32(0xFFFF).u32(0xFFFFFFFF);
  // The offsets are two bytes in both formats. 0xFFFE marks a string that is present but empty,
  // and 0xFFFF one that is absent.
  b.u16(0).u16(0xFFFE).u16(0xFFFF).u16(2).raw(std::string("A\0BC\0", 5));
  return b;
}

TEST(HandMadeFile, SectionsDecode) {
  const auto parsed = testrun::terminal::parse_terminfo(good_file().data);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->names, (std::vector<std::string>{"t", "test"}));
  // The byte for am is 2, so am must not appear among the keys.
  EXPECT_EQ(keys(parsed->booleans), (std::vector<std::string>{"bw", "xsb"}));  // only a byte of 1 sets one
  EXPECT_EQ(parsed->numbers.at("cols"), 80U);
  // 0xFFFF stands for an absent number, while 0xFFFE just below it is an ordinary value of 65534.
  EXPECT_FALSE(parsed->numbers.contains("it"));
  EXPECT_EQ(parsed->numbers.at("lines"), 0xFFFEU);
  // A string marked as empty stays in the map with an empty value, so it can be told apart from an
  // absent one, which has no key.
  const std::map<std::string, std::string, std::less<>> strings{{"cbt", "A"}, {"bell", ""}, {"csr", "BC"}};
  EXPECT_EQ(parsed->strings, strings);
}

TEST(HandMadeFile, WideNumbersOnlyFFFFIsAbsent) {
  const auto parsed = testrun::terminal::parse_terminfo(good_file(MAGIC_32).data);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->numbers.at("cols"), 80U);
  // Four bytes of 0x0000FFFF still count as absent, just as in the 16-bit format.
  EXPECT_FALSE(parsed->numbers.contains("it"));
  // This value is not treated as absent, although all its bits are set.
  EXPECT_EQ(parsed->numbers.at("lines"), 0xFFFFFFFFU);
}

TEST(HandMadeFile, AlignmentByteAfterOddSections) {
  Bytes b;
  // Names and booleans take 2 + 1 = 3 bytes, so one byte of padding follows. It is 0xEE and not 0,
  // to show that its value does not matter. A reader that failed to skip it would take EE 2A as
  // the number and get 10990 instead of 42.
  b.header(MAGIC_16, 2, 1, 1, 0, 0).raw(std::string("t\0", 2)).u8(1).u8(0xEE).u16(42);
  const auto parsed = testrun::terminal::parse_terminfo(b.data);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->numbers.at("cols"), 42U);
}

TEST(HandMadeFile, MinusOneSizesAreZeroAndTrailingDataIsIgnored) {
  Bytes b;
  // The names size is the one field that cannot be -1, so it keeps a real value. The two bytes of
  // names are even, so no padding comes before the trailing text.
  b.header(MAGIC_16, 2, -1, -1, -1, -1).raw(std::string("t\0", 2)).raw("extended data follows");
  const auto parsed = testrun::terminal::parse_terminfo(b.data);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(parsed->names, std::vector<std::string>{"t"});
  EXPECT_TRUE(parsed->booleans.empty() && parsed->numbers.empty() && parsed->strings.empty());
}

// A file image that must be refused, with the exact message it must give; the label is what a
// failure shows.
struct Broken {
  const char* what;
  std::string bytes;
  std::string error;
};

// Prints the label and not the bytes, which contain NULs and other unprintable characters.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.what; }

class BrokenFileTest : public testing::TestWithParam<Broken> {};

TEST_P(BrokenFileTest, FailsWithItsMessage) {
  const auto parsed = testrun::terminal::parse_terminfo(GetParam().bytes);
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error(), GetParam().error);
}

// Builds a file with a single string capability that points at offset in the given table. The size
// in the header is taken from the table, so the file is complete and only the offset or the end of
// a string can be wrong. The names take two bytes, so no padding is needed.
std::string with_string_table(std::string_view table, unsigned offset) {
  Bytes b;
  b.header(MAGIC_16, 2, 0, 0, 1, static_cast<int>(table.size())).raw(std::string("t\0", 2)).u16(offset).raw(table);
  return b.data;
}

// The rows that use this end at different points, from the magic to the string table, so that each
// section's length is checked.
const std::string TRUNCATED = "invalid file: unexpected end of file";

// The magic is reported in octal: 0x1234 is 11064 and 0x1A01 is 15001. Rows with a bad size hold
// no data after the header, yet get the size message, so the sizes must be checked before the
// sections are read. The row with 44, 39 and 414 stays within the limits and so fails for lack of
// data. Offset 4 is refused because a table of 4 bytes ends at 3, and 0xFFFD is the highest offset
// without a special meaning. A padding byte is required even when no numbers follow it.
INSTANTIATE_TEST_SUITE_P(
    Errors, BrokenFileTest,
    testing::Values(
        Broken{"magic 0x1234", Bytes().header(0x1234, 2, 0, 0, 0, 0).data, "invalid magic number, found 11064"},
        Broken{"swapped magic", Bytes().header(0x1A01, 2, 0, 0, 0, 0).data, "invalid magic number, found 15001"},
        Broken{"names size -1", Bytes().header(MAGIC_16, -1, 0, 0, 0, 0).data,
               "incompatible file: names field must be at least 1 byte wide"},
        Broken{"names size 0", Bytes().header(MAGIC_16, 0, 0, 0, 0, 0).data,
               "incompatible file: names field must be at least 1 byte wide"},
        Broken{"names size -2", Bytes().header(MAGIC_16, -2, 0, 0, 0, 0).data,
               "incompatible file: length fields must be  >= -1"},
        Broken{"table size -32768", Bytes().header(MAGIC_16, 2, 0, 0, 0, -32768).data,
               "incompatible file: length fields must be  >= -1"},
        Broken{"45 booleans", Bytes().header(MAGIC_16, 2, 45, 0, 0, 0).data,
               "incompatible file: more booleans than expected"},
        Broken{"40 numbers", Bytes().header(MAGIC_16, 2, 0, 40, 0, 0).data,
               "incompatible file: more numbers than expected"},
        Broken{"415 offsets", Bytes().header(MAGIC_16, 2, 0, 0, 415, 0).data,
               "incompatible file: more string offsets than expected"},
        Broken{"names not UTF-8", Bytes().header(MAGIC_16, 3, 0, 0, 0, 0).raw(std::string("\xff\xfe\0", 3)).data,
               "input not utf-8"},
        Broken{"names not terminated", Bytes().header(MAGIC_16, 2, 0, 0, 0, 0).raw("ab").data,
               "incompatible file: missing null terminator for names section"},
        Broken{"string without NUL", with_string_table("abc", 1), "invalid file: missing NUL in string_table"},
        Broken{"offset past the table", with_string_table(std::string("abc\0", 4), 4),
               "invalid file: string offset past the end of string_table"},
        Broken{"offset far past the table", with_string_table(std::string("a\0", 2), 0xFFFD),
               "invalid file: string offset past the end of string_table"},
        Broken{"empty file", "", TRUNCATED}, Broken{"half a magic", "\x1a", TRUNCATED},
        Broken{"short header", Bytes().u16(MAGIC_16).u16(2).u16(0).data, TRUNCATED},
        Broken{"huge sections, no data", Bytes().header(MAGIC_16, 32767, 44, 39, 414, 32767).data, TRUNCATED},
        Broken{"names cut", Bytes().header(MAGIC_16, 10, 0, 0, 0, 0).raw("abc").data, TRUNCATED},
        Broken{"booleans cut", Bytes().header(MAGIC_16, 2, 4, 0, 0, 0).raw(std::string("t\0\1", 3)).data, TRUNCATED},
        Broken{"alignment byte missing", Bytes().header(MAGIC_16, 2, 1, 0, 0, 0).raw(std::string("t\0\1", 3)).data,
               TRUNCATED},
        Broken{"numbers cut", Bytes().header(MAGIC_32, 2, 0, 2, 0, 0).raw(std::string("t\0", 2)).u32(1).u16(0).data,
               TRUNCATED},
        Broken{"offsets cut", Bytes().header(MAGIC_16, 2, 0, 0, 2, 0).raw(std::string("t\0", 2)).u16(0).data,
               TRUNCATED},
        Broken{"table cut", Bytes().header(MAGIC_16, 2, 0, 0, 1, 8).raw(std::string("t\0", 2)).u16(0).raw("ab").data,
               TRUNCATED}));

// ---- Finding the file -----------------------------------------------------------------

struct SearchCase {
  const char* what;
  // The rows fill this in the order TERMINFO, TERMINFO_DIRS, home directory. An absent value means
  // not set, which differs from an empty one.
  testrun::terminal::TerminfoSearch search;
  std::vector<std::filesystem::path> dirs;
};

// Shows the label of the row in place of the whole structure.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.what; }

class SearchDirsTest : public testing::TestWithParam<SearchCase> {};

TEST_P(SearchDirsTest, ListsDirectoriesInOrder) {
  // Only the list is computed, so paths such as "/ti" need not exist.
  EXPECT_EQ(testrun::terminal::terminfo_search_dirs(GetParam().search), GetParam().dirs);
}

// The order matters, as a file found in an earlier directory hides one in a later directory.
const std::vector<std::filesystem::path> SYSTEM_DIRS{"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                                                     "/boot/system/data/terminfo"};

// The first list is taken by value and extended, so SYSTEM_DIRS can be reused by each row.
std::vector<std::filesystem::path> concat(std::vector<std::filesystem::path> a,
                                          const std::vector<std::filesystem::path>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// "/a::/b:" splits into "/a", an empty part, "/b" and another empty part. Both empty parts become
// "/usr/share/terminfo", and the repetition is kept. Once TERMINFO_DIRS is set the home directory
// is no longer listed, while TERMINFO still comes first. An empty TERMINFO_DIRS counts as set and
// has one empty part.
INSTANTIATE_TEST_SUITE_P(
    Order, SearchDirsTest,
    testing::Values(
        SearchCase{"nothing set, no home", {}, SYSTEM_DIRS},
        SearchCase{"home", {std::nullopt, std::nullopt, "/home/u"}, concat({"/home/u/.terminfo"}, SYSTEM_DIRS)},
        SearchCase{
            "TERMINFO first", {"/ti", std::nullopt, "/home/u"}, concat({"/ti", "/home/u/.terminfo"}, SYSTEM_DIRS)},
        SearchCase{"TERMINFO_DIRS replaces the defaults, empty parts are the system dir",
                   {"/ti", "/a::/b:", "/home/u"},
                   {"/ti", "/a", "/usr/share/terminfo", "/b", "/usr/share/terminfo"}},
        SearchCase{"TERMINFO_DIRS empty", {std::nullopt, "", "/home/u"}, {"/usr/share/terminfo"}}));

TEST(FindTerminfoFile, DirectoryOrderThenLetterBeforeHexPath) {
  const auto root = scratch_dir("find");
  // 78 is the code of "x" in hexadecimal, the other directory name under which an entry may be
  // stored.
  write_file(root / "second" / "78" / "xterm", "hex");
  write_file(root / "third" / "x" / "xterm", "letter");
  write_file(root / "third" / "78" / "xterm", "hex");
  // c3a9 are the UTF-8 bytes of the first letter and e9 is its code point; only the second is a
  // valid directory for it.
  write_file(root / "fourth" / "c3a9" / "\xc3\xa9t", "wrong code");
  write_file(root / "fourth" / "e9" / "\xc3\xa9t", "code point");
  // The first directory does not exist, so the search has to pass over it without failing.
  const std::vector<std::filesystem::path> dirs{root / "missing", root / "second", root / "third", root / "fourth"};

  // The second directory holds only the hexadecimal path, but wins over the letter path in the
  // third: the order of directories comes before the form of the path.
  EXPECT_EQ(testrun::terminal::find_terminfo_file("xterm", dirs).value(), root / "second" / "78" / "xterm");
  // Within one directory that has both forms, the letter is tried first.
  EXPECT_EQ(testrun::terminal::find_terminfo_file("xterm", {root / "third"}).value(), root / "third" / "x" / "xterm");
  EXPECT_EQ(testrun::terminal::find_terminfo_file("\xc3\xa9t", dirs).value(), root / "fourth" / "e9" / "\xc3\xa9t");
  // Joined on without a check, "../third/x/xterm" would lead from the second directory to a real
  // file in the third, so a name with a separator must not be found.
  for (const char* missing : {"", "vt100", "../third/x/xterm", "x/xterm"}) {
    const auto found = testrun::terminal::find_terminfo_file(missing, dirs);
    ASSERT_FALSE(found.has_value()) << missing;
    EXPECT_EQ(found.error(), "terminfo file not found");
  }
}

TEST(FindTerminfoFile, OnlyRegularFilesAreDescriptions) {
  const auto root = scratch_dir("special");
#ifdef _WIN32
  // No FIFO can stand in a folder here, but a reserved name is a device in every folder
  // (which no later folder can hold a regular file of).
  std::filesystem::create_directories(root / "n");
  // The folder "n" exists, so the lookup gets as far as the reserved name itself and must refuse
  // it there.
  EXPECT_FALSE(testrun::terminal::find_terminfo_file("nul", {root}).has_value());
  EXPECT_FALSE(testrun::terminal::read_terminfo_file(root / "n" / "nul").has_value());
#else
  std::filesystem::create_directories(root / "x");
  // Opening a FIFO for reading normally waits until something opens it for writing, so a careless
  // read would hang the test instead of failing it.
  ASSERT_TRUE(testrun::platform::make_fifo((root / "x" / "xterm").string()));
  // Reading one must not block either, whatever took the file's place after the lookup.
  EXPECT_FALSE(testrun::terminal::read_terminfo_file(root / "x" / "xterm").has_value());
#endif
  // A directory now stands where the hexadecimal path expects a file, so neither form in this root
  // leads to a regular file.
  std::filesystem::create_directories(root / "78" / "xterm");
  write_file(root / "later" / "x" / "xterm", "regular");
  // An entry of the wrong kind does not end the search, which goes on to the next directory.
  EXPECT_EQ(testrun::terminal::find_terminfo_file("xterm", {root, root / "later"}).value(),
            root / "later" / "x" / "xterm");
  EXPECT_FALSE(testrun::terminal::find_terminfo_file("xterm", {root}).has_value());
  // Reading a directory directly has to give an error as well, because the reader can be called
  // without the lookup.
  EXPECT_FALSE(testrun::terminal::read_terminfo_file(root / "78" / "xterm").has_value());
}

// ---- Obtaining the description from the environment ------------------------------------

TEST(ObtainDescription, FromTheEnvironment) {
  const auto db = terminfo_database(FIXTURES);
  const auto broken = scratch_dir("broken");
  // The magic is wrong, so this file is found by the search but fails in the parser.
  write_file(broken / "b" / "bad", Bytes().header(0x1234, 2, 0, 0, 0, 0).data);
  const auto nowhere = (scratch_dir("nowhere") / "none").string();

  struct Case {
    const char* what;
    std::optional<std::string> term, terminfo, msyscon;
    std::optional<std::string> first_name;  // nothing: no description
  };
  // TERM must be set before anything else counts: the first row has a usable database and mintty,
  // and still gets nothing. A file that cannot be parsed is treated like one that is not there, so
  // both lead to the built-in description under mintty and to nothing elsewhere.
  const Case cases[] = {
      {"TERM unset", std::nullopt, db.string(), "mintty.exe", std::nullopt},
      {"fixture via TERMINFO", "fx16", db.string(), std::nullopt, "fx16"},
      {"no file, mintty", "no-such-terminal", nowhere, "mintty.exe", "cygwin"},
      {"no file, other console", "no-such-terminal", nowhere, "cmd.exe", std::nullopt},
      {"no file, no MSYSCON", "no-such-terminal", nowhere, std::nullopt, std::nullopt},
      {"broken file, mintty", "bad", broken.string(), "mintty.exe", "cygwin"},
      {"broken file", "bad", broken.string(), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EnvGuard env;
    // Setting TERMINFO_DIRS replaces the system directories, so an installed entry cannot satisfy
    // a row that expects none.
    env.set("TERMINFO_DIRS", nowhere).set("HOME", nowhere);
    c.term ? env.set("TERM", *c.term) : env.unset("TERM");
    c.terminfo ? env.set("TERMINFO", *c.terminfo) : env.unset("TERMINFO");
    c.msyscon ? env.set("MSYSCON", *c.msyscon) : env.unset("MSYSCON");
    const auto description = testrun::terminal::obtain_terminal_description();
    // Stops at the first mismatch, so the expected name below is dereferenced only when the row
    // has one.
    ASSERT_EQ(description.has_value(), c.first_name.has_value()) << c.what;
    if (description) {
      EXPECT_EQ(description->names.front(), *c.first_name) << c.what;
    }
  }
}

TEST(ObtainDescription, BuiltInMinttyDescription) {
  // The description carries the name "cygwin", which is how the rows above recognise the fallback.
  const TerminalDescription d = testrun::terminal::builtin_mintty_description();
  EXPECT_EQ(d.names, std::vector<std::string>{"cygwin"});
  EXPECT_TRUE(d.booleans.empty());
  // Together with setaf and setab below, this is what a capability terminal needs to have any
  // colours.
  EXPECT_EQ(d.numbers.at("colors"), 8U);
  const std::map<std::string, std::string, std::less<>> strings{
      {"sgr0", "\x1b[0m"}, {"bold", "\x1b[1m"}, {"setaf", "\x1b[3%p1%dm"}, {"setab", "\x1b[4%p1%dm"}};
  // The whole map is compared, so adding a capability to the built-in description means changing
  // this list too.
  EXPECT_EQ(d.strings, strings);
}

}  // namespace
