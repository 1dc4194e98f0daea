/*
 * Compares the whole output of the JSON string escaper, one fresh string per case, and then the
 * finished text of a JsonLine whose chained fields hold numbers JSON cannot spell. Line feeds
 * count: finish ends the line itself.
 */
#include "testrun/reports/internal/json_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(JsonWriter, EscapesEachByteByTheTable) {
  struct EscapeCase {
    std::string in;
    std::string out;
  };
  // The case with a NUL byte passes its length, 3, because construction from a bare literal would
  // stop at that byte and test an empty string.
  const EscapeCase cases[] = {
      {"a\"b\\c", R"(a\"b\\c)"},
      {"\tx\n", R"(\tx\n)"},
      {"\b\f\r", R"(\b\f\r)"},
      {std::string("\x00\x01\x1f", 3), R"(\u0000\u0001\u001f)"},
      {"\x1b[31m", R"(\u001b[31m)"},
      {"\x7f", R"(\u007f)"},
      {"/ ~ \x20", "/ ~  "},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},                              // invalid byte repaired, the repair not escaped
      {"\xE2\x82\n", "\xEF\xBF\xBD\\n"},  // truncated sequence repaired before escaping
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string out;
    testrun::reports::append_json_escaped(out, c.in);
    EXPECT_EQ(out, c.out) << c.in;
  }
}

TEST(JsonWriter, NonFiniteNumbersBecomeNullSoTheLineStaysJson) {
  testrun::reports::JsonLine line;
  line.decimal("median", std::numeric_limits<double>::infinity()).decimal("deviation", std::nan(""));
  EXPECT_EQ(line.finish(), "{ \"median\": null, \"deviation\": null }\n");
}

}  // namespace
