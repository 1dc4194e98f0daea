/*
 * Tests validation, repair, the prefix scan and the encoding of single scalar values. The
 * ill-formed inputs are checked through several functions at once, so that their views of where a
 * bad sequence starts and how long it is cannot drift apart.
 */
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
    // Repair changes an input exactly when it is ill-formed, so the expected validity follows from
    // the same table.
    EXPECT_EQ(testrun::text::is_valid_utf8(c.input), c.input == c.expected) << c.input;
  }
}

// The scan takes ASCII eight bytes at a time: a bad byte or sequence at any offset, also one
// that straddles a word, is still found where it is.
TEST(Utf8, WellFormedPrefixStopsAtTheFirstIllFormedSequenceAtAnyOffset) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Offsets 0 to 24 cover three eight-byte words, their borders and the very end of the text.
  for (std::size_t at = 0; at <= 24; ++at) {
    // Each of these stays one ill-formed sequence at any offset, as the `a` that may follow is no
    // continuation byte.
    for (const std::string bad : {"\xFF", "\xE2\x82", "\xC3"}) {
      std::string bytes(24, 'a');
      bytes.insert(at, bad);
      // 99 is no possible result, so the check below also proves that the function wrote the
      // length.
      std::size_t bad_length = 99;
      EXPECT_EQ(testrun::text::well_formed_prefix(bytes, bad_length), at) << at;
      EXPECT_EQ(bad_length, bad.size()) << at;
      EXPECT_EQ(testrun::text::lossy_utf8(bytes), std::string(at, 'a') + fffd + std::string(24 - at, 'a')) << at;
    }
    // The well-formed counterpart: at offset 7 the two bytes lie in different words and must still
    // be accepted.
    const std::string good = std::string(at, 'a') + "\xC3\xA9" + std::string(24 - at, 'a');
    std::size_t bad_length = 99;
    EXPECT_EQ(testrun::text::well_formed_prefix(good, bad_length), good.size()) << at;
    EXPECT_EQ(bad_length, 0u);
  }
}

TEST(Utf8, AppendedScalarsDecodeBackWithTheirLength) {
  // The smallest and largest value of each length, and both neighbours of the surrogate gap.
  const struct {
    char32_t scalar;
    std::size_t bytes;
  } cases[] = {{0x0, 1},    {0x7F, 1},   {0x80, 2},   {0x7FF, 2},   {0x800, 3},
               {0xD7FF, 3}, {0xE000, 3}, {0xFFFF, 3}, {0x10000, 4}, {0x10FFFF, 4}};
  for (const auto& c : cases) {
    // The leading x shows that appending keeps what is there, and makes decoding start at an
    // offset other than 0.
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
