#include "testrun/text/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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
      {"a\xFF"
       "b",
       "a" + fffd + "b"},
      {"\xE2\x82", fffd},  // truncated three-byte sequence is one subpart
      {"\xE2\x82"
       "A",
       fffd + "A"},
      {"\xC0\xAF", fffd + fffd},             // overlong: each byte on its own
      {"\xED\xA0\x80", fffd + fffd + fffd},  // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testrun::text::lossy_utf8(c.input), c.expected) << c.input;
    EXPECT_EQ(testrun::text::is_valid_utf8(c.input), c.input == c.expected) << c.input;
  }
}

TEST(Utf8, AppendedScalarsDecodeBackWithTheirLength) {
  const struct {
    char32_t scalar;
    std::size_t bytes;
  } cases[] = {{0x0, 1},    {0x7F, 1},   {0x80, 2},   {0x7FF, 2},   {0x800, 3},
               {0xD7FF, 3}, {0xE000, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}};
  for (const auto& c : cases) {
    std::string out = "x";
    testrun::text::append_utf8(out, c.scalar);
    EXPECT_EQ(out.size(), 1 + c.bytes) << std::hex << static_cast<std::uint32_t>(c.scalar);
    EXPECT_TRUE(testrun::text::is_valid_utf8(out));
    std::size_t at = 1;
    EXPECT_EQ(testrun::text::next_scalar(out, at), c.scalar);
    EXPECT_EQ(at, out.size());
  }
}

}  // namespace
