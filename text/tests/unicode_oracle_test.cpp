// Every code point against ICU, built from the same version of the Unicode Character Database.

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "general_category_names.hpp"
#include "testrun/text/unicode.hpp"

namespace {

using testrun::text::GeneralCategory;
using testrun::text::short_name;

// The last code point itself, so the loops below run up to and including it.
constexpr char32_t max_code_point = 0x10FFFF;

// Collects the first few differing code points, so that a broken table reports a handful of
// lines rather than a million failures.
class Mismatches {
public:
  void add(char32_t c, std::string_view ours, std::string_view icu) {
    // The count goes up for each mismatch, but only the first eight are written out, so count()
    // stays exact while the report stays short.
    if (count_++ < shown) {
      report_ << "\n  U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(c) << ": ours " << ours
              << ", ICU " << icu;
    }
  }
  std::size_t count() const { return count_; }
  // to_string formats the count outside report_, whose stream stays in hexadecimal once a code
  // point has been written; the count is therefore decimal.
  std::string report() const { return std::to_string(count_) + " code points differ:" + report_.str(); }

private:
  static constexpr std::size_t shown = 8;
  std::size_t count_ = 0;
  std::ostringstream report_;
};

// Writes the code points in hexadecimal with spaces between them, so that invisible or combining
// characters can be told apart in a failure: U"SS" becomes "53 53". An empty view gives an empty
// string.
std::string hex_list(std::u32string_view code_points) {
  std::ostringstream out;
  out << std::hex << std::uppercase;
  const char* separator = "";
  for (const char32_t c : code_points) {
    out << separator << static_cast<std::uint32_t>(c);
    separator = " ";
  }
  return out.str();
}

// The two enumerations number the categories differently: ICU has unassigned at 0, while
// short_name begins with Lu and ends with Cn. Each value is therefore translated by name, as a
// plain cast would pair up the wrong categories.
GeneralCategory from_icu(std::int8_t category) {
  switch (static_cast<UCharCategory>(category)) {
    case U_UPPERCASE_LETTER:
      return GeneralCategory::UppercaseLetter;
    case U_LOWERCASE_LETTER:
      return GeneralCategory::LowercaseLetter;
    case U_TITLECASE_LETTER:
      return GeneralCategory::TitlecaseLetter;
    case U_MODIFIER_LETTER:
      return GeneralCategory::ModifierLetter;
    case U_OTHER_LETTER:
      return GeneralCategory::OtherLetter;
    case U_NON_SPACING_MARK:
      return GeneralCategory::NonspacingMark;
    case U_COMBINING_SPACING_MARK:
      return GeneralCategory::SpacingMark;
    case U_ENCLOSING_MARK:
      return GeneralCategory::EnclosingMark;
    case U_DECIMAL_DIGIT_NUMBER:
      return GeneralCategory::DecimalNumber;
    case U_LETTER_NUMBER:
      return GeneralCategory::LetterNumber;
    case U_OTHER_NUMBER:
      return GeneralCategory::OtherNumber;
    case U_CONNECTOR_PUNCTUATION:
      return GeneralCategory::ConnectorPunctuation;
    case U_DASH_PUNCTUATION:
      return GeneralCategory::DashPunctuation;
    case U_START_PUNCTUATION:
      return GeneralCategory::OpenPunctuation;
    case U_END_PUNCTUATION:
      return GeneralCategory::ClosePunctuation;
    case U_INITIAL_PUNCTUATION:
      return GeneralCategory::InitialPunctuation;
    case U_FINAL_PUNCTUATION:
      return GeneralCategory::FinalPunctuation;
    case U_OTHER_PUNCTUATION:
      return GeneralCategory::OtherPunctuation;
    case U_MATH_SYMBOL:
      return GeneralCategory::MathSymbol;
    case U_CURRENCY_SYMBOL:
      return GeneralCategory::CurrencySymbol;
    case U_MODIFIER_SYMBOL:
      return GeneralCategory::ModifierSymbol;
    case U_OTHER_SYMBOL:
      return GeneralCategory::OtherSymbol;
    case U_SPACE_SEPARATOR:
      return GeneralCategory::SpaceSeparator;
    case U_LINE_SEPARATOR:
      return GeneralCategory::LineSeparator;
    case U_PARAGRAPH_SEPARATOR:
      return GeneralCategory::ParagraphSeparator;
    case U_CONTROL_CHAR:
      return GeneralCategory::Control;
    case U_FORMAT_CHAR:
      return GeneralCategory::Format;
    case U_SURROGATE:
      return GeneralCategory::Surrogate;
    case U_PRIVATE_USE_CHAR:
      return GeneralCategory::PrivateUse;
    // ICU's unassigned category arrives here, as would a value that has no case above.
    default:
      return GeneralCategory::Unassigned;
  }
}

// ICU's full upper case of `c` alone, in the root locale.
std::u32string icu_upper(char32_t c) {
  // Two units hold any code point: one up to U+FFFF, a surrogate pair above it.
  std::array<UChar, 2> source{};
  std::int32_t source_length = 0;
  // This macro checks neither the capacity nor the value, so `c` must be a scalar value, which the
  // caller ensures by skipping surrogates. It also advances source_length by the one or two units
  // it writes.
  U16_APPEND_UNSAFE(source.data(), source_length, static_cast<UChar32>(c));
  // A full upper case has at most three code points, hence at most six units, so sixteen leave
  // room to spare.
  std::array<UChar, 16> upper{};
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length =
      u_strToUpper(upper.data(), static_cast<std::int32_t>(upper.size()), source.data(), source_length, "", &status);
  std::array<UChar32, 16> code_points{};
  std::int32_t count = 0;
  // ICU functions return at once when status already holds a failure, so the single check below
  // covers both calls.
  u_strToUTF32(code_points.data(), static_cast<std::int32_t>(code_points.size()), &count, upper.data(), length,
               &status);
  // This marker is longer than the three code points to_upper_full can return, so an ICU failure
  // is reported as a mismatch and cannot pass unnoticed.
  if (U_FAILURE(status)) return U"<ICU error>";
  std::u32string out;
  for (std::int32_t i = 0; i < count; ++i) out += static_cast<char32_t>(code_points[static_cast<std::size_t>(i)]);
  return out;
}

TEST(UnicodeOracle, TablesAndIcuShareTheUnicodeVersion) {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  // The size is ICU's own limit for a version string, terminator included, so u_versionToString
  // fits.
  std::array<char, U_MAX_VERSION_STRING_LENGTH> icu{};
  u_versionToString(version, icu.data());
  // ICU drops trailing zero fields ("15.0"); the tables name all three ("15.0.0").
  EXPECT_TRUE(testrun::text::unicode_version().starts_with(icu.data()))
      << "tables " << testrun::text::unicode_version() << ", ICU " << icu.data()
      << ": a different version explains any mismatch in the other oracle tests";
}

TEST(UnicodeOracle, WhiteSpaceOfEveryCodePoint) {
  Mismatches mismatches;
  for (char32_t c = 0; c <= max_code_point; ++c) {
    const bool ours = testrun::text::is_white_space(c);
    // ICU returns its own integer-like UBool; comparing with 0 makes it a bool that can be
    // compared with ours.
    const bool icu = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
    if (ours != icu) mismatches.add(c, ours ? "white space" : "not", icu ? "white space" : "not");
  }
  // One check after the loop gives one failure with a sample of code points, instead of a failure
  // for each.
  EXPECT_EQ(mismatches.count(), 0u) << mismatches.report();
}

TEST(UnicodeOracle, GeneralCategoryOfEveryCodePoint) {
  Mismatches mismatches;
  // Surrogates and unassigned code points are compared too, since each code point has a general
  // category, unlike the upper case test below, which has to leave surrogates out.
  for (char32_t c = 0; c <= max_code_point; ++c) {
    const GeneralCategory ours = testrun::text::general_category(c);
    const GeneralCategory icu = from_icu(u_charType(static_cast<UChar32>(c)));
    if (ours != icu) {
      mismatches.add(c, short_name(ours), short_name(icu));
    }
  }
  EXPECT_EQ(mismatches.count(), 0u) << mismatches.report();
}

TEST(UnicodeOracle, FullUpperCaseOfEveryCodePoint) {
  Mismatches mismatches;
  for (char32_t c = 0; c <= max_code_point; ++c) {
    // A lone surrogate has no UTF-16 form to hand to ICU.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const testrun::text::CaseMapping ours = testrun::text::to_upper_full(c);
    const std::u32string icu = icu_upper(c);
    // The views differ in length as well as content, so a mapping cut short is caught: U+00DF must
    // give both letters of "SS", not just the first.
    if (ours.view() != icu) mismatches.add(c, hex_list(ours.view()), hex_list(icu));
  }
  EXPECT_EQ(mismatches.count(), 0u) << mismatches.report();
}

}  // namespace
