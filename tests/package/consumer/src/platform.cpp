#include "platform/output_file.hpp"

namespace platform {
std::size_t output_file_count() { return 7; }
}  // namespace platform

// The same name as the runner's own counting function, in the consumer's own namespace.
namespace text {
std::size_t scalar_count(std::string_view text) { return text.size() * 2; }
}  // namespace text
