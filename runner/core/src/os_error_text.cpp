/*
 * Formats an error code as its message followed by "(os error 2)", say.
 */
#include "testrun/core/internal/os_error_text.hpp"

namespace testrun::core {

std::string describe_os_error(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace testrun::core
