#include "test_support/env_guard.hpp"

#include "platform/environment.hpp"

namespace test_support {

EnvGuard::EnvGuard(const EnvSettings& settings) {
  for (const auto& [name, value] : platform::env_vars()) {
    if (name.starts_with("TESTRUN_")) unset(name);
  }
  for (const auto& [name, value] : settings) set(name, value);
}

EnvGuard::~EnvGuard() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      platform::set_env_var(name, *value);
    } else {
      platform::unset_env_var(name);
    }
  }
}

EnvGuard& EnvGuard::set(const std::string& name, const std::string& value) {
  remember(name);
  platform::set_env_var(name, value);
  return *this;
}

EnvGuard& EnvGuard::unset(const std::string& name) {
  remember(name);
  platform::unset_env_var(name);
  return *this;
}

void EnvGuard::remember(const std::string& name) {
  if (saved_.contains(name)) return;
  saved_[name] = platform::env_var(name.c_str());
}

}  // namespace test_support
