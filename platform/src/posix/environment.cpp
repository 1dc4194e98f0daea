/*
 * Reads and changes the process environment; text that is not valid UTF-8 is withheld from
 * callers, so such a variable looks unset.
 */
#include "testrun/platform/environment.hpp"

#include <cstdlib>
#include <string_view>

#include "testrun/text/utf8.hpp"

extern char** environ;

namespace testrun::platform {

std::optional<std::string> env_var(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  std::string_view view(value);
  if (!text::is_valid_utf8(view)) return std::nullopt;
  return std::string(view);
}

// The last argument makes setenv replace an existing value.
void set_env_var(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }

void unset_env_var(const std::string& name) { ::unsetenv(name.c_str()); }

std::vector<std::pair<std::string, std::string>> env_vars() {
  std::vector<std::pair<std::string, std::string>> vars;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Only the first equals sign separates: "A=b=c" gives the name "A" and the value "b=c".
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || !text::is_valid_utf8(text)) continue;
    vars.emplace_back(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
  }
  return vars;
}

}  // namespace testrun::platform
