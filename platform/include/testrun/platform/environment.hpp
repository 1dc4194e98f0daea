#pragma once
// The process environment as UTF-8 texts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testrun::platform {

// The value of an environment variable, or nothing when it is unset or not valid Unicode
// (such a value counts as unset everywhere in the runner).
std::optional<std::string> env_var(const char* name);

// Sets (or replaces) a variable of this process's environment. Not thread-safe against
// concurrent readers: for start-up code and tests.
void set_env_var(const std::string& name, const std::string& value);

// Removes a variable from this process's environment; nothing happens when it is unset.
void unset_env_var(const std::string& name);

// Every variable of the environment as (name, value), in the system's order; entries that
// are not valid Unicode are left out.
std::vector<std::pair<std::string, std::string>> env_vars();

}  // namespace testrun::platform
