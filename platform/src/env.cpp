/*
 * Copies an environment variable into an owned string; unset and not valid UTF-8 both give
 * nullopt, empty stays a value.
 */
#include "platform/env.hpp"

#include <cstdlib>

#include "platform/utf8.hpp"

namespace platform {

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string_view view(value);
  if (!is_valid_utf8(view)) return std::nullopt;
  return std::string(view);
}

}  // namespace platform
