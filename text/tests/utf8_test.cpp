#include "text/utf8.hpp"

#include <gtest/gtest.h>

namespace {

struct LossyCase {
  std::string input;
  std::string expected;
};

TEST(Utf8, LossyDecodingReplacesEachMaximalInvalidSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  const LossyCase cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xE2\x82", fffd},                      // truncated three-byte sequence is one subpart
      {"\xE2\x82" "A", fffd + "A"},
      {"\xC0\xAF", fffd + fffd},               // overlong: each byte on its own
      {"\xED\xA0\x80", fffd + fffd + fffd},    // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text::lossy_utf8(c.input), c.expected) << c.input;
    EXPECT_EQ(text::is_valid_utf8(c.input), c.input == c.expected) << c.input;
  }
}

}  // namespace
