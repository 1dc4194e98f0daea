#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The value of an environment variable, or nothing when it is unset or not valid UTF-8
// (such a value counts as unset everywhere in the runner).
std::optional<std::string> env_var(const char* name);

}  // namespace platform
