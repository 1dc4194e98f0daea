#pragma once
// Numbers and source positions as every report writes them: one spelling everywhere.
#include <cstdint>
#include <string>
#include <string_view>

namespace testrun::checks {

// The unsigned decimal digits of value, whatever the locale.
std::string decimal_text(std::uint64_t value);

// "{file}:{line}:{column}".
std::string position_text(std::string_view file, std::uint64_t line, std::uint64_t column);

}  // namespace testrun::checks
