#include "testrun/text/unicode.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "general_category_names.hpp"

namespace {

using testrun::text::GeneralCategory;

TEST(UnicodeUpperFull, ExpandsUnconditionalSpecialCasings) {
  struct Case {
    char32_t c;
    std::u32string_view upper;
  };
  for (const auto& [c, upper] : {
           Case{0x00DF, U"SS"},                  // sharp s
           Case{0x0149, U"\u02BC\u004E"},        // n preceded by apostrophe
           Case{0x0390, U"\u0399\u0308\u0301"},  // three code points, the most there is
           Case{0x1F80, U"\u1F08\u0399"},        // iota subscript becomes a capital iota
           Case{0x1F88, U"\u1F08\u0399"},        // a title-case letter with no simple upper case
           Case{0xFB03, U"FFI"},                 // ligature
       }) {
    const testrun::text::CaseMapping mapped = testrun::text::to_upper_full(c);
    EXPECT_EQ(mapped.view(), upper) << std::hex << "U+" << static_cast<unsigned>(c);
  }
}

TEST(UnicodeUpperFull, FollowsSimpleMappingOrKeepsTheCodePoint) {
  struct Case {
    char32_t c;
    char32_t upper;
  };
  for (const auto& [c, upper] : {
           Case{U'i', U'I'},  // no Turkish dotted capital I without a language
           Case{U'z', U'Z'},
           Case{U'A', U'A'},
           Case{U'{', U'{'},
           Case{0x00B5, 0x039C},  // micro sign maps out of Latin-1
           Case{0x00FF, 0x0178},
           Case{0x0101, 0x0100},  // alternating pairs
           Case{0x0100, 0x0100},
           Case{0x0130, 0x0130},  // only a conditional or lower-case special casing
           Case{0x03C2, 0x03A3},  // final sigma
           Case{0x10428, 0x10400},
           Case{0xD800, 0xD800},
           Case{0x10FFFF, 0x10FFFF},
           Case{0x110000, 0x110000},
           Case{0xFFFFFFFF, 0xFFFFFFFF},
       }) {
    const testrun::text::CaseMapping mapped = testrun::text::to_upper_full(c);
    ASSERT_EQ(mapped.size(), 1u) << std::hex << "U+" << static_cast<unsigned>(c);
    EXPECT_EQ(mapped[0], upper) << std::hex << "U+" << static_cast<unsigned>(c);
  }
}

TEST(UnicodeWhiteSpace, MatchesThePropertyNotTheCategory) {
  for (const char32_t c : {U'\t', U'\r', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2028', U'\u3000'}) {
    EXPECT_TRUE(testrun::text::is_white_space(c)) << std::hex << "U+" << static_cast<unsigned>(c);
  }
  // U+200B is a format character and U+180E lost its space status; neither is white space.
  for (const char32_t c :
       {U'\0', U'x', U'\u001F', U'\u200B', U'\u180E', U'\uFEFF', U'\u3001', char32_t{0x110000}, char32_t{0x80000020}}) {
    EXPECT_FALSE(testrun::text::is_white_space(c)) << std::hex << "U+" << static_cast<unsigned>(c);
  }
}

TEST(UnicodeGeneralCategory, CoversRangesGapsAndTheEdges) {
  struct Case {
    char32_t c;
    GeneralCategory category;
  };
  for (const auto& [c, category] : {
           Case{0x0000, GeneralCategory::Control},
           Case{U'A', GeneralCategory::UppercaseLetter},
           Case{0x00AD, GeneralCategory::Format},
           Case{0x01C5, GeneralCategory::TitlecaseLetter},
           Case{0x0378, GeneralCategory::Unassigned},
           Case{0x2029, GeneralCategory::ParagraphSeparator},
           Case{0x4E00, GeneralCategory::OtherLetter},  // first and last of a range entry
           Case{0x9FFF, GeneralCategory::OtherLetter},
           Case{0xD800, GeneralCategory::Surrogate},
           Case{0xDFFF, GeneralCategory::Surrogate},
           Case{0xE000, GeneralCategory::PrivateUse},
           Case{0xFFFF, GeneralCategory::Unassigned},
           Case{0x323AF, GeneralCategory::OtherLetter},
           Case{0x10FFFD, GeneralCategory::PrivateUse},
           Case{0x10FFFF, GeneralCategory::Unassigned},
           Case{0x110000, GeneralCategory::Unassigned},
           Case{0xFFFFFFFF, GeneralCategory::Unassigned},
       }) {
    EXPECT_EQ(testrun::text::general_category(c), category) << std::hex << "U+" << static_cast<unsigned>(c);
  }
}

}  // namespace
