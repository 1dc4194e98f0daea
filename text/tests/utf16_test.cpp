/*
 * Tests the conversions between UTF-16 and UTF-8 against literal values and as round trips.
 * Unpaired surrogates must survive as bytes that is_valid_utf8 rejects, whereas other ill-formed
 * bytes become U+FFFD.
 */
#include "testrun/text/utf16.hpp"

#include <gtest/gtest.h>

#include <string>

#include "testrun/text/utf8.hpp"

namespace {

TEST(Utf16, RoundTripsEveryKindOfScalar) {
  // One sequence of each length from one to four bytes, and U+FFFF as the last value that needs no
  // surrogate pair.
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBF";  // a é € 😀 U+FFFF
  const std::u16string utf16 = testrun::text::utf16_from_utf8(utf8);
  EXPECT_EQ(utf16, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0xFFFF}));
  EXPECT_EQ(testrun::text::utf8_from_utf16(utf16), utf8);
}

TEST(Utf16, UnpairedSurrogatesStayRecognisablyInvalid) {
  // In the third text only the first unit is unpaired; 0xDBFF, 0xDC00 after it form U+10FC00.
  for (const std::u16string& bad :
       {std::u16string{u'x', 0xD800}, std::u16string{0xDC00, u'y'}, std::u16string{0xDBFF, 0xDBFF, 0xDC00}}) {
    const std::string utf8 = testrun::text::utf8_from_utf16(bad);
    EXPECT_FALSE(testrun::text::is_valid_utf8(utf8));
    EXPECT_NE(testrun::text::lossy_utf8(utf8).find("\xEF\xBF\xBD"), std::string::npos);
  }
  // A high surrogate before a valid pair: the pair survives whole.
  EXPECT_EQ(testrun::text::utf8_from_utf16(std::u16string{0xDBFF, 0xD83D, 0xDE00}), "\xED\xAF\xBF\xF0\x9F\x98\x80");
}

TEST(Utf16, IllFormedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(testrun::text::utf16_from_utf8("a\xFF"
                                           "b"),
            (std::u16string{u'a', 0xFFFD, u'b'}));
  // Two bytes are too short for a surrogate form, and A0 may not follow ED, so each byte is
  // replaced separately.
  EXPECT_EQ(testrun::text::utf16_from_utf8("\xED\xA0"), (std::u16string{0xFFFD, 0xFFFD}));
}

TEST(Utf16, AnyUtf16RoundTrips) {
  for (const std::u16string& utf16 : {std::u16string{u'x', 0xD800}, std::u16string{0xDC00, u'y', 0xD83D, 0xDE00},
                                      std::u16string{0xDBFF, 0xDBFF, 0xDC00}, std::u16string{}}) {
    EXPECT_EQ(testrun::text::utf16_from_utf8(testrun::text::utf8_from_utf16(utf16)), utf16);
  }
}

}  // namespace
