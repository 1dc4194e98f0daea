/*
 * Pins the exact wording the dashboard's text helpers produce: status labels, note summaries,
 * contact lines and initials. Most cases sit in tables whose loops stream the input or row name,
 * so a failure tells which row broke.
 */
#include "app/dashboard/display_texts.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/dashboard/records.hpp"

namespace {

using namespace app::dashboard;

// Counts pieces, not bytes or characters: repeat("a ", 40) is 80 characters long.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Neither case nor outer spaces are forgiven, and "Shipped" is a label given out, not a status
// taken in. An empty optional is what makes latest_shipment pass over a snapshot.
TEST(StatusLabel, MatchesWholeStatusesExactly) {
  const struct {
    std::string raw;
    std::optional<std::string_view> label;
  } cases[] = {
      {"In Transit", "Shipped"},    {"Delivered", "Delivered"}, {"Return In Transit", "Returning"},
      {"Returned", "Returned"},     {"Shipped", std::nullopt},  {"in transit", std::nullopt},
      {"Delivered ", std::nullopt}, {"Missing", std::nullopt},  {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(status_label(c.raw), c.label) << c.raw;
}

// The limit is 80 characters, counted after trimming and collapsing; a longer text keeps 77 and
// gains "...", making 80 again. Forty "a " plus six spaces is 86 raw characters but 79 once
// trimmed, so it stays whole. The cut does not trim again: 76 letters and one collapsed space fill
// the 77, giving " ...".
TEST(SummarizeNote, NormalisesWhiteSpaceAndCutsLongTextsByCharacter) {
  const struct {
    std::string name;
    std::vector<OrderNote> notes;
    std::string text;
    // Checked apart from the text because make_card derives readiness from this flag, not from the
    // placeholder.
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
      {"mixed widths",
       {{"", "\u00e9" + repeat("b", 75) + "\u4e2d\u4e2d" + repeat("c", 10)}},
       "\u00e9" + repeat("b", 75) + "\u4e2d...",
       false},
      {"kept prefix may end in a space",
       {{"", repeat("a", 76) + "  " + repeat("b", 10)}},
       repeat("a", 76) + " ...",
       false},
      {"ill-formed bytes are replaced", {{"", "ok\xff\xfe"}}, "ok\uFFFD\uFFFD", false},
  };
  for (const auto& c : cases) {
    const NoteSummary summary = summarize_note(c.notes);
    EXPECT_EQ(summary.text, c.text) << c.name;
    EXPECT_EQ(summary.note_missing, c.missing) << c.name;
  }
}

// Null and empty handles share the fallback, but a lone space counts as a handle, and an "@"
// already stored is not stripped.
TEST(ContactLine, PrefixesTheHandleAsStored) {
  EXPECT_EQ(format_contact_line(std::nullopt), "No contact info");
  EXPECT_EQ(format_contact_line(std::string()), "No contact info");
  EXPECT_EQ(format_contact_line(std::string("mo")), "@mo");
  EXPECT_EQ(format_contact_line(std::string(" ")), "@ ");
  EXPECT_EQ(format_contact_line(std::string("@mo")), "@@mo");
}

// One character can map to several, so the initial may be longer than one letter, as "SS" shows.
// Leading spaces are not skipped. The last name is split into two literals because a, b and c are
// hex digits and would otherwise join the \xff escape.
TEST(Initial, FirstCharacterUnderFullUpperCaseMapping) {
  const struct {
    std::string name;
    std::string initial;
  } cases[] = {
      {"Morgan", "M"},
      {"morgan", "M"},
      {"", "?"},
      {"\u00dfen", "SS"},          // sharp s
      {"\ufb01ona", "FI"},         // ligature fi
      {"\u00e9mile", "\u00c9"},    // e acute
      {"\u01c6emal", "\u01c4"},    // dz with caron: upper, not title case
      {"istanbul", "I"},           // root locale: no dotted capital I
      {"\u4e2d\u6587", "\u4e2d"},  // no upper-case form
      {" Morgan", " "},
      {"1st", "1"},
      {"\U00010428x", "\U00010400"},  // Deseret, outside the basic plane
      {"\xff"
       "abc",
       "\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(initial_of(c.name), c.initial) << c.name;
}

}  // namespace
