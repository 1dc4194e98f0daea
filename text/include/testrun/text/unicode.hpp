#pragma once

// The few Unicode character properties the product needs, from tables generated out of the
// Unicode Character Database (see text/tools/generate_unicode_tables.py). No locale, no
// allocation, no dependency beyond the standard library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testrun::text {

// The General_Category property, one enumerator per two-letter value (Lu, Ll, ... Cn).
enum class GeneralCategory : std::uint8_t {
  UppercaseLetter,       // Lu
  LowercaseLetter,       // Ll
  TitlecaseLetter,       // Lt
  ModifierLetter,        // Lm
  OtherLetter,           // Lo
  NonspacingMark,        // Mn
  SpacingMark,           // Mc
  EnclosingMark,         // Me
  DecimalNumber,         // Nd
  LetterNumber,          // Nl
  OtherNumber,           // No
  ConnectorPunctuation,  // Pc
  DashPunctuation,       // Pd
  OpenPunctuation,       // Ps
  ClosePunctuation,      // Pe
  InitialPunctuation,    // Pi
  FinalPunctuation,      // Pf
  OtherPunctuation,      // Po
  MathSymbol,            // Sm
  CurrencySymbol,        // Sc
  ModifierSymbol,        // Sk
  OtherSymbol,           // So
  SpaceSeparator,        // Zs
  LineSeparator,         // Zl
  ParagraphSeparator,    // Zp
  Control,               // Cc
  Format,                // Cf
  Surrogate,             // Cs
  PrivateUse,            // Co
  Unassigned,            // Cn
};

// The full case mapping of one code point: one to three code points, held in place.
class CaseMapping {
public:
  // The longest full mapping in the database has three code points.
  static constexpr std::size_t capacity = 3;

  constexpr std::size_t size() const noexcept { return size_; }
  constexpr const char32_t* begin() const noexcept { return code_points_.data(); }
  constexpr const char32_t* end() const noexcept { return code_points_.data() + size_; }
  // Requires i < size().
  constexpr char32_t operator[](std::size_t i) const noexcept { return code_points_[i]; }
  constexpr std::u32string_view view() const& noexcept { return {code_points_.data(), size_}; }
  // A view of a temporary would dangle as soon as the statement ends.
  std::u32string_view view() const&& = delete;

private:
  friend CaseMapping to_upper_full(char32_t c) noexcept;

  constexpr CaseMapping(std::array<char32_t, capacity> code_points, std::size_t size) noexcept
      : code_points_(code_points), size_(static_cast<std::uint8_t>(size)) {}

  std::array<char32_t, capacity> code_points_;
  std::uint8_t size_;
};

// The version of the Unicode Character Database the tables come from, e.g. "15.0.0".
std::string_view unicode_version() noexcept;

// Whether `c` has the White_Space property. False for anything that is not a code point
// (above U+10FFFF).
bool is_white_space(char32_t c) noexcept;

// The General_Category of `c`. Surrogate code points are Surrogate, private-use ones
// PrivateUse; code points the database does not list, and values above U+10FFFF, are
// Unassigned.
GeneralCategory general_category(char32_t c) noexcept;

// The full upper-case mapping of `c` taken alone, independent of language and context: the
// unconditional special casing if there is one (U+00DF gives "SS"), else the simple upper
// case, else `c` itself. Conditional mappings (the Turkish and Lithuanian ones) never
// apply. Values above U+10FFFF and surrogates map to themselves.
CaseMapping to_upper_full(char32_t c) noexcept;

}  // namespace testrun::text
