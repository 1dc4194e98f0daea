/*
 * Finds, reads and decodes the terminal description for this process. The environment gives an
 * ordered list of directories, the first regular file matching the terminal name is taken from it,
 * and its bytes are decoded front to back, each section's size coming from the header.
 * Capabilities are stored by name, with the position in the file as the index into fixed name
 * tables. Failures travel as texts until obtain_terminal_description, which drops them and picks a
 * fallback.
 */
#include "testrun/terminal/internal/terminfo.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <system_error>

#include "testrun/platform/directories.hpp"
#include "testrun/platform/environment.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/terminal/internal/capability_names.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::terminal {
namespace {

using ParseResult = platform::Expected<TerminalDescription, std::string>;

constexpr std::uint16_t MAGIC_16BIT = 0x011A;
constexpr std::uint16_t MAGIC_32BIT = 0x021E;
constexpr std::uint16_t ABSENT = 0xFFFF;
// As a string offset this gives an entry with an empty value, whereas ABSENT gives no entry.
constexpr std::uint16_t PRESENT_EMPTY = 0xFFFE;

// Bounds-checked little-endian reads over the file's bytes.
class Reader {
public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool take(std::size_t count, std::string_view& out) {
    // Written as a subtraction because pos_ never passes the size, so it cannot wrap, and a large
    // count cannot overflow a sum.
    if (bytes_.size() - pos_ < count) return false;
    out = bytes_.substr(pos_, count);
    pos_ += count;
    return true;
  }
  bool u16(std::uint16_t& out) {
    std::string_view b;
    if (!take(2, b)) return false;
    // The low byte comes first: 0x1A 0x01 reads as 0x011A.
    out = static_cast<std::uint16_t>(byte(b, 0) | (byte(b, 1) << 8));
    return true;
  }
  bool u32(std::uint32_t& out) {
    std::string_view b;
    if (!take(4, b)) return false;
    out = byte(b, 0) | (byte(b, 1) << 8) | (byte(b, 2) << 16) | (byte(b, 3) << 24);
    return true;
  }

private:
  // The step through unsigned char stops bytes from 0x80 up being sign-extended and spoiling the
  // higher bits.
  static std::uint32_t byte(std::string_view b, std::size_t i) { return static_cast<unsigned char>(b[i]); }
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

platform::Unexpected<std::string> fail(std::string message) {
  return platform::Unexpected<std::string>(std::move(message));
}

const char* const TRUNCATED = "invalid file: unexpected end of file";

// Takes three bits at a time from the low end, so 8 gives "10"; zero gives "0".
std::string octal(std::uint16_t value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + (value & 7U)));
    value = static_cast<std::uint16_t>(value >> 3);
  } while (value != 0);
  return digits;
}

// Yields at least one name: a text without a bar is a single name, and empty parts are kept as
// empty names.
std::vector<std::string> split_names(std::string_view text) {
  std::vector<std::string> names;
  for (;;) {
    const std::size_t bar = text.find('|');
    names.emplace_back(text.substr(0, bar));
    if (bar == std::string_view::npos) break;
    text.remove_prefix(bar + 1);
  }
  return names;
}

}  // namespace

// The sections have no markers, so each must be read in file order and at its full size, or
// everything after it is misread.
ParseResult parse_terminfo(std::string_view bytes) {
  Reader in(bytes);
  std::uint16_t magic = 0;
  if (!in.u16(magic)) return fail(TRUNCATED);
  if (magic != MAGIC_16BIT && magic != MAGIC_32BIT) return fail("invalid magic number, found " + octal(magic));
  const bool wide_numbers = magic == MAGIC_32BIT;

  std::size_t sizes[5] = {};
  for (std::size_t& size : sizes) {
    std::uint16_t raw = 0;
    if (!in.u16(raw)) return fail(TRUNCATED);
    // The size fields are signed: 0xFFFF is -1 and counts as an empty section, and anything lower
    // is refused. This also limits each size to 32767.
    const auto value = static_cast<std::int16_t>(raw);
    if (value < -1) return fail("incompatible file: length fields must be  >= -1");
    size = value == -1 ? 0 : static_cast<std::size_t>(value);
  }
  const auto [names_size, bool_count, number_count, offset_count, table_size] = sizes;

  // Must come before the names are read, where names_size - 1 would wrap round for 0.
  if (names_size == 0) return fail("incompatible file: names field must be at least 1 byte wide");
  // These three limits keep the later lookups by index inside the name tables.
  if (bool_count > boolean_names().size()) return fail("incompatible file: more booleans than expected");
  if (number_count > number_names().size()) return fail("incompatible file: more numbers than expected");
  if (offset_count > string_names().size()) return fail("incompatible file: more string offsets than expected");

  TerminalDescription description;
  std::string_view names;
  if (!in.take(names_size - 1, names)) return fail(TRUNCATED);
  if (!text::is_valid_utf8(names)) return fail("input not utf-8");
  description.names = split_names(names);
  std::string_view terminator;
  if (!in.take(1, terminator)) return fail(TRUNCATED);
  if (terminator[0] != '\0') return fail("incompatible file: missing null terminator for names section");

  std::string_view flags;
  if (!in.take(bool_count, flags)) return fail(TRUNCATED);
  for (std::size_t i = 0; i < bool_count; ++i) {
    // Only true flags are stored, so a name missing from the map means false.
    if (flags[i] == 1) description.booleans.emplace(boolean_names()[i], true);
  }
  // Numbers start at an even offset. The header is 12 bytes, so the sizes of the names and flags
  // decide: 20 and 21 make 41, and one padding byte follows.
  if ((names_size + bool_count) % 2 != 0) {
    std::string_view padding;
    if (!in.take(1, padding)) return fail(TRUNCATED);
  }

  for (std::size_t i = 0; i < number_count; ++i) {
    std::uint32_t value = 0;
    if (wide_numbers) {
      if (!in.u32(value)) return fail(TRUNCATED);
    } else {
      std::uint16_t narrow = 0;
      if (!in.u16(narrow)) return fail(TRUNCATED);
      value = narrow;
    }
    if (value != ABSENT) description.numbers.emplace(number_names()[i], value);
  }

  // All offsets are read first because the table they point into comes after them.
  std::vector<std::uint16_t> offsets(offset_count);
  for (std::uint16_t& offset : offsets) {
    if (!in.u16(offset)) return fail(TRUNCATED);
  }
  std::string_view table;
  if (!in.take(table_size, table)) return fail(TRUNCATED);

  for (std::size_t i = 0; i < offset_count; ++i) {
    const std::uint16_t offset = offsets[i];
    if (offset == ABSENT) continue;
    const std::string key(string_capability_key(i));
    if (offset == PRESENT_EMPTY) {
      description.strings.insert_or_assign(key, std::string());
      continue;
    }
    // An offset may equal no more than the table size minus one; with an empty table every real
    // offset fails here.
    if (offset >= table.size()) return fail("invalid file: string offset past the end of string_table");
    // The string runs to the next NUL, which has to lie inside the table: in "ab\0cd\0" offset 3
    // finds the end at 5 and gives "cd".
    const std::size_t end = table.find('\0', offset);
    if (end == std::string_view::npos) return fail("invalid file: missing NUL in string_table");
    description.strings.insert_or_assign(key, std::string(table.substr(offset, end - offset)));
  }
  return description;
}

platform::Expected<TerminalDescription, std::string> read_terminfo_file(const std::filesystem::path& path) {
  // The format caps every section at 32767 bytes, so a valid file is well under this.
  constexpr std::size_t LIMIT = 1U << 20;
  auto bytes = platform::read_regular_file(path.string(), LIMIT);
  if (!bytes) return fail("cannot read " + path.string() + ": " + bytes.error().describe());
  return parse_terminfo(*bytes);
}

TerminfoSearch terminfo_search_from_environment() {
  return TerminfoSearch{platform::env_var("TERMINFO"), platform::env_var("TERMINFO_DIRS"), platform::home_dir()};
}

// TERMINFO is searched first but replaces nothing, while TERMINFO_DIRS takes the place of the home
// and system directories.
std::vector<std::filesystem::path> terminfo_search_dirs(const TerminfoSearch& search) {
  std::vector<std::filesystem::path> dirs;
  if (search.terminfo) dirs.emplace_back(*search.terminfo);
  if (search.terminfo_dirs) {
    std::string_view rest = *search.terminfo_dirs;
    for (;;) {
      const std::size_t colon = rest.find(':');
      const std::string_view part = rest.substr(0, colon);
      // An empty part stands for the system directory: ":/opt/ti" gives /usr/share/terminfo, then
      // /opt/ti. A variable that is set but empty has one empty part and gives that directory
      // alone.
      dirs.emplace_back(part.empty() ? std::string_view("/usr/share/terminfo") : part);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  } else {
    if (search.home) dirs.push_back(*search.home / ".terminfo");
    for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/boot/system/data/terminfo"}) {
      dirs.emplace_back(dir);
    }
  }
  return dirs;
}

platform::Expected<std::filesystem::path, std::string> find_terminfo_file(
    std::string_view name, const std::vector<std::filesystem::path>& dirs) {
  // A name that could climb out of the directory is no terminal name.
  if (!name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..") {
    // The first character is a whole UTF-8 sequence; its code point names the hex folder.
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(name[0]);
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    // A name cut off in the middle of a sequence must not be read past its end.
    length = std::min(length, name.size());
    // The shift leaves the payload bits of the lead byte, 0x1F for two bytes. For 0xC3 0xA9 that
    // is 3, and the loop below makes it 0xE9, so the folder is "e9"; a plain "x" gives "78".
    std::uint32_t code = length == 1 ? lead : lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(name[i]) & 0x3FU);
    // Room for the eight digits of any 32-bit value and the terminating NUL.
    char hex[9];
    const int written = std::snprintf(hex, sizeof hex, "%x", code);
    const std::string first(name.substr(0, length));
    const std::string code_dir(hex, static_cast<std::size_t>(written));

    // With an error code, exists() does not throw: a directory that cannot be examined counts as
    // missing and the search goes on.
    std::error_code ignored;
    for (const auto& dir : dirs) {
      if (!std::filesystem::exists(dir, ignored)) continue;
      // Only a regular file can be a description: opening a FIFO or a device planted in
      // the search path would block or read forever.
      for (const auto& candidate : {dir / first / std::string(name), dir / code_dir / std::string(name)}) {
        if (platform::is_regular_file(candidate.string())) return candidate;
      }
    }
  }
  return fail("terminfo file not found");
}

// Both setaf and setab have to be here, or CapabilityTerminal would count no colours. For colour 1
// setaf expands to ESC, then "[31m".
TerminalDescription builtin_mintty_description() {
  TerminalDescription description;
  description.names = {"cygwin"};
  description.numbers.emplace("colors", 8U);
  description.strings.emplace("sgr0", "\x1b[0m");
  description.strings.emplace("bold", "\x1b[1m");
  description.strings.emplace("setaf", "\x1b[3%p1%dm");
  description.strings.emplace("setab", "\x1b[4%p1%dm");
  return description;
}

std::optional<TerminalDescription> obtain_terminal_description() {
  const auto term = platform::env_var("TERM");
  // Without TERM the built-in description is not considered either.
  if (!term) return std::nullopt;
  if (auto path = find_terminfo_file(*term, terminfo_search_dirs(terminfo_search_from_environment()))) {
    // If the file found cannot be decoded, later directories are not tried; control drops to the
    // MSYSCON check.
    if (auto description = read_terminfo_file(*path)) return std::move(*description);
  }
  if (platform::env_var("MSYSCON") == std::optional<std::string>("mintty.exe")) return builtin_mintty_description();
  return std::nullopt;
}

}  // namespace testrun::terminal
