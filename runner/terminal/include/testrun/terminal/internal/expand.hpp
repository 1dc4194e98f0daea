#pragma once
// Expansion of parameterized capability strings (the terminfo parameter language, on a
// stack of 32-bit integers).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "testrun/platform/expected.hpp"

namespace testrun::terminal {

// The bytes that the capability produces with these parameters (p1 .. p9; missing ones are
// 0, extra ones ignored), or the error text for a malformed string.
platform::Expected<std::string, std::string> expand_capability(std::string_view capability,
                                                               std::span<const std::int32_t> params);

}  // namespace testrun::terminal
