/*
 * Gives general categories their two-letter names, so that a failed GoogleTest comparison prints
 * Lu or Zs instead of a raw value.
 */
#pragma once

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

#include "testrun/text/unicode.hpp"

namespace testrun::text {

// The two-letter value, for readable test failures.
inline std::string_view short_name(GeneralCategory category) {
  // Indexed by the enumerator's value, so the order here must follow that of GeneralCategory.
  static constexpr std::array<std::string_view, 30> names{"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Me", "Nd", "Nl",
                                                          "No", "Pc", "Pd", "Ps", "Pe", "Pi", "Pf", "Po", "Sm", "Sc",
                                                          "Sk", "So", "Zs", "Zl", "Zp", "Cc", "Cf", "Cs", "Co", "Cn"};
  const auto index = static_cast<std::size_t>(category);
  // A value beyond the table gets a text of its own instead of an out-of-bounds read.
  return index < names.size() ? names[index] : "out of range";
}

// Found by GoogleTest through argument-dependent lookup.
inline void PrintTo(GeneralCategory category, std::ostream* out) { *out << short_name(category); }

}  // namespace testrun::text
