// Display texts and links: labels, the note summary, contact line, initial, store-admin links
// and the cached-avatar lookup against a temporary data directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/dashboard/external.hpp"
#include "app/dashboard/projection.hpp"
#include "app/dashboard/records.hpp"

namespace {

using namespace app::dashboard;

// The piece may span several bytes: 85 times the two-byte e acute is 170 bytes but 85 characters,
// which tells character counting from byte counting.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The whole raw text has to match, with no trimming and no case folding. Being a label is not
// enough: "Shipped" is what "In Transit" turns into, yet as input it gives nothing.
TEST(StatusLabel, MatchesWholeStatusesExactly) {
  const struct {
    std::string raw;
    std::optional<std::string_view> label;
  } cases[] = {
      {"In Transit", "Shipped"},
      {"Delivered", "Delivered"},
      {"Return In Transit", "Returning"},
      {"Returned", "Returned"},
      {"Shipped", std::nullopt},
      {"in transit", std::nullopt},
      {"Delivered ", std::nullopt},
      {"Missing", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(status_label(c.raw), c.label) << c.raw;
}

// The first note is picked, its white space collapsed and trimmed, and only then are characters
// counted: forty "a " plus six spaces are 86 raw but 79 collapsed, so they stay whole. Above 80,
// the first 77 are kept and three dots bring the result back to 80. The cut is not trimmed again,
// so it may end in a space before the dots.
TEST(SummarizeNote, NormalisesWhiteSpaceAndCutsLongTextsByCharacter) {
  const struct {
    std::string name;
    std::vector<OrderNote> notes;
    std::string text;
    bool missing;
  } cases[] = {
      {"no notes", {}, "Missing", true},
      {"trimmed", {{"2026-02-27", "  Packed and waiting pickup  "}}, "Packed and waiting pickup", false},
      {"tab and line break", {{"", " one \t\r\n two "}}, "one two", false},
      {"unicode white space", {{"", "\u00a0a\u3000\u2028b\u0085c\u2003"}}, "a b c", false},
      {"zero-width space is no white space", {{"", "a\u200bb"}}, "a\u200bb", false},
      {"only spaces and tabs", {{"", " \t  \t"}}, "Missing", true},
      {"empty text", {{"", ""}}, "Missing", true},
      {"blank first note, later notes ignored", {{"", "   "}, {"", "real note"}}, "Missing", true},
      {"only the first note counts", {{"", "first"}, {"", "second"}}, "first", false},
      {"80 characters stay whole", {{"", repeat("a", 80)}}, repeat("a", 80), false},
      {"81 characters are cut", {{"", repeat("a", 81)}}, repeat("a", 77) + "...", false},
      {"counted after collapsing", {{"", repeat("a ", 40) + "      "}}, repeat("a ", 39) + "a", false},
      {"two-byte letters", {{"", repeat("\u00e9", 85)}}, repeat("\u00e9", 77) + "...", false},
      {"four-byte characters", {{"", repeat("\U0001F600", 81)}}, repeat("\U0001F600", 77) + "...", false},
      {"mixed widths", {{"", "\u00e9" + repeat("b", 75) + "\u4e2d\u4e2d" + repeat("c", 10)}},
       "\u00e9" + repeat("b", 75) + "\u4e2d...", false},
      {"kept prefix may end in a space", {{"", repeat("a", 76) + "  " + repeat("b", 10)}},
       repeat("a", 76) + " ...", false},
      {"ill-formed bytes are replaced", {{"", "ok\xff\xfe"}}, "ok\uFFFD\uFFFD", false},
  };
  for (const auto& c : cases) {
    const NoteSummary summary = summarize_note(c.notes);
    EXPECT_EQ(summary.text, c.text) << c.name;
    EXPECT_EQ(summary.note_missing, c.missing) << c.name;
  }
}

// Absent and empty handles share one placeholder. A longer handle gets one @ in front, without
// trimming or a look at its first character, hence "@@mo".
TEST(ContactLine, PrefixesTheHandleAsStored) {
  EXPECT_EQ(format_contact_line(std::nullopt), "No contact info");
  EXPECT_EQ(format_contact_line(std::string()), "No contact info");
  EXPECT_EQ(format_contact_line(std::string("mo")), "@mo");
  EXPECT_EQ(format_contact_line(std::string(" ")), "@ ");
  EXPECT_EQ(format_contact_line(std::string("@mo")), "@@mo");
}

// The result can be longer than one character, because full upper-casing may expand. The
// ill-formed row splits its literal because the hex escape would otherwise swallow the letters abc
// as further digits.
TEST(Initial, FirstCharacterUnderFullUpperCaseMapping) {
  const struct {
    std::string name;
    std::string initial;
  } cases[] = {
      {"Morgan", "M"},
      {"morgan", "M"},
      {"", "?"},
      {"\u00dfen", "SS"},           // sharp s
      {"\ufb01ona", "FI"},          // ligature fi
      {"\u00e9mile", "\u00c9"},     // e acute
      {"\u01c6emal", "\u01c4"},     // dz with caron: upper, not title case
      {"istanbul", "I"},            // root locale: no dotted capital I
      {"\u4e2d\u6587", "\u4e2d"},   // no upper-case form
      {" Morgan", " "},
      {"1st", "1"},
      {"\U00010428x", "\U00010400"},  // Deseret, outside the basic plane
      {"\xff" "abc", "\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(initial_of(c.name), c.initial) << c.name;
}

TEST(StoreLinks, InsertArgumentsVerbatimAfterTheAdminBase) {
  const std::string base = STORE_ADMIN_BASE_URL;
  EXPECT_EQ(admin_base_url(), base);
  EXPECT_EQ(build_customer_url("kestrelwave", "cust-123"), base + "/store/kestrelwave/customers/cust-123");
  EXPECT_EQ(build_order_url("kestrelwave", "ord-456"), base + "/store/kestrelwave/orders/ord-456");
  // An empty slug is inserted like other text, which leaves a double slash; the rows below show
  // that nothing is percent-encoded.
  EXPECT_EQ(build_order_url("", "ord-456"), base + "/store//orders/ord-456");
  EXPECT_EQ(build_customer_url("my store", ""), base + "/store/my store/customers/");
  EXPECT_EQ(build_order_url("a/b", "x y/?z"), base + "/store/a/b/orders/x y/?z");
}

// Points the per-user data directory at a fresh temporary folder for one test.
class AvatarLookup : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/avatar_lookup_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // The lookup reads this same subfolder of the data directory; a change to either name there
    // has to be repeated here.
    avatars_ = root_ / "Corvane" / "avatars";
    std::filesystem::create_directories(avatars_);
    // Copied before the setenv below, because the pointer from getenv may stop being valid once
    // the variable changes.
    if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    // Unset and set to an empty text are different states; the optional keeps them apart so that
    // later tests find the original one.
    if (previous_) {
      setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  static void touch(const std::filesystem::path& path) { std::ofstream(path) << "png"; }

  std::filesystem::path root_;
  std::filesystem::path avatars_;
  std::optional<std::string> previous_;
};

TEST_F(AvatarLookup, PresentFileGivesItsPath) {
  touch(avatars_ / "morgan.png");
  EXPECT_EQ(cached_avatar_path("morgan"), (avatars_ / "morgan.png").string());
  // An empty key is not refused: it simply looks for a file named ".png".
  touch(avatars_ / ".png");
  EXPECT_EQ(cached_avatar_path(""), (avatars_ / ".png").string());
}

TEST_F(AvatarLookup, AnyKindOfEntryCountsAndLinksAreFollowed) {
  std::filesystem::create_directory(avatars_ / "folder.png");
  EXPECT_EQ(cached_avatar_path("folder"), (avatars_ / "folder.png").string());

  touch(root_ / "elsewhere");
  std::filesystem::create_symlink(root_ / "elsewhere", avatars_ / "linked.png");
  EXPECT_EQ(cached_avatar_path("linked"), (avatars_ / "linked.png").string());
  // The entry itself exists, but existence is judged at the end of the link, where there is
  // nothing.
  std::filesystem::create_symlink(root_ / "nowhere", avatars_ / "dangling.png");
  EXPECT_EQ(cached_avatar_path("dangling"), std::nullopt);
}

TEST_F(AvatarLookup, MissingFileGivesNothing) {
  EXPECT_EQ(cached_avatar_path("nobody"), std::nullopt);
  // The extension is matched by case, which this row can show only on a case-sensitive file
  // system.
  touch(avatars_ / "upper.PNG");
  EXPECT_EQ(cached_avatar_path("upper"), std::nullopt);
}

TEST_F(AvatarLookup, KeysThatCouldLeaveTheFolderGiveNothing) {
  std::filesystem::create_directories(avatars_ / "sub");
  // These files exist, so an empty answer below comes from the key being refused. Backslash and
  // colon are ordinary name characters on POSIX.
  touch(avatars_ / "sub" / "x.png");
  touch(root_ / "Corvane" / "outside.png");
  touch(avatars_ / "a\\b.png");
  touch(avatars_ / "c:d.png");
  // Has no extension because a C string cut at the NUL would lose the appended ".png" as well.
  touch(avatars_ / "nul");
  EXPECT_EQ(cached_avatar_path("sub/x"), std::nullopt);
  EXPECT_EQ(cached_avatar_path("../outside"), std::nullopt);
  EXPECT_EQ(cached_avatar_path("a\\b"), std::nullopt);
  EXPECT_EQ(cached_avatar_path("c:d"), std::nullopt);
  // Without the guard the NUL would cut the path short and find "nul" instead.
  EXPECT_EQ(cached_avatar_path(std::string("nul\0x", 5)), std::nullopt);
}

TEST_F(AvatarLookup, PathIsRenderedAsValidText) {
  touch(avatars_ / "caf\xff.png");
  // The raw byte finds the file, while the returned text shows the replacement character, so it no
  // longer names the file on disk.
  EXPECT_EQ(cached_avatar_path("caf\xff"), (avatars_ / "caf").string() + "\uFFFD.png");
}

TEST_F(AvatarLookup, CardsCarryThePathOfTheirAvatar) {
  touch(avatars_ / "morgan.png");
  OrderSnapshot snapshot;
  snapshot.avatar_key = "morgan";
  EXPECT_EQ(project_snapshot(snapshot, "", TimePoint{}).avatar_path,
            OptionalText((avatars_ / "morgan.png").string()));
  snapshot.avatar_key = "nobody";
  EXPECT_TRUE(project_snapshot(snapshot, "", TimePoint{}).avatar_path.is_none());
  snapshot.avatar_key = std::nullopt;
  EXPECT_TRUE(project_snapshot(snapshot, "", TimePoint{}).avatar_path.is_none());
}

TEST(Readiness, CodesAndTextForm) {
  static_assert(sizeof(CardReadiness) == 1);
  const struct {
    CardReadiness value;
    int code;
    std::string_view text;
  } cases[] = {
      {CardReadiness::Ready, 0, "Ready"},
      {CardReadiness::MissingImage, 1, "MissingImage"},
      {CardReadiness::MissingNote, 2, "MissingNote"},
      {CardReadiness::MissingPartialData, 3, "MissingPartialData"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.value), c.code);
    EXPECT_EQ(readiness_text(c.value), c.text);
    std::ostringstream out;
    // A width of 25 would pad the text if honoured; if left pending it would pad the bar that
    // follows instead.
    out << std::setw(25) << std::left << c.value << '|';
    EXPECT_EQ(out.str(), std::string(c.text) + "|");  // width ignored, not carried over
  }
}

}  // namespace
