#include "testrun/runner/internal/os_error_text.hpp"

namespace testrun::runner {

std::string describe_os_error(const std::error_code& error) {
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace testrun::runner
