#pragma once
// A consumer's header of the same path as one of the runner's own: the runner's headers must
// never pick it up.
#include <cstddef>
#include <string_view>

namespace platform {
std::size_t output_file_count();
}  // namespace platform

namespace text {
std::size_t scalar_count(std::string_view text);
}  // namespace text
