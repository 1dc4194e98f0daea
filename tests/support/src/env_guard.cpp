/*
 * Changes the environment of the whole process and undoes it on destruction. Both set() and
 * unset() call remember() before the change, so saved_ holds what the destructor must put back.
 */
#include "test_support/env_guard.hpp"

#include "testrun/platform/environment.hpp"

namespace test_support {

EnvGuard::EnvGuard(const EnvSettings& settings) {
  for (const auto& [name, value] : testrun::platform::env_vars()) {
    if (name.starts_with("TESTRUN_")) unset(name);
  }
  for (const auto& [name, value] : settings) set(name, value);
}

EnvGuard::~EnvGuard() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      testrun::platform::set_env_var(name, *value);
    } else {
      testrun::platform::unset_env_var(name);
    }
  }
}

EnvGuard& EnvGuard::set(const std::string& name, const std::string& value) {
  remember(name);
  testrun::platform::set_env_var(name, value);
  return *this;
}

EnvGuard& EnvGuard::unset(const std::string& name) {
  remember(name);
  testrun::platform::unset_env_var(name);
  return *this;
}

void EnvGuard::remember(const std::string& name) {
  // Only the first change saves a value: after setting a variable to "1" and then "2", the one
  // from before "1" returns.
  if (saved_.contains(name)) return;
  saved_[name] = testrun::platform::env_var(name.c_str());
}

}  // namespace test_support
