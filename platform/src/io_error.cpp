/*
 * Renders an I/O error as text and recognises a broken pipe; a non-empty message takes the place
 * of the system's text for the code.
 */
#include "testrun/platform/io_error.hpp"

#include <string_view>
#include <utility>

#include "os_error.hpp"

namespace testrun::platform {

std::string IoError::describe() const {
  if (!message.empty() && code == std::errc::illegal_byte_sequence) {
    return "Custom { kind: InvalidData, error: \"" + message + "\" }";
  }
  const std::string text = message.empty() ? code.message() : message;
  return "Os { code: " + std::to_string(code.value()) + ", kind: " + error_kind_name(code) + ", message: \"" + text +
         "\" }";
}

bool IoError::is_broken_pipe() const {
  // An error with its own message does not count, even when its code is that of a broken pipe.
  return message.empty() && std::string_view(error_kind_name(code)) == "BrokenPipe";
}

IoError invalid_data(std::string message) {
  return IoError{std::make_error_code(std::errc::illegal_byte_sequence), std::move(message)};
}

}  // namespace testrun::platform
