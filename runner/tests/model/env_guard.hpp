/*
 * Walks the process's environment once at construction, remembers the variables under the prefix,
 * removes them and applies the test's settings. The destructor undoes this from two lists, the
 * names set and the values saved.
 */
#pragma once
// Gives a test a clean TESTRUN_* environment and puts the previous one back afterwards.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace runner_test {

using EnvSettings = std::vector<std::pair<std::string, std::string>>;

class EnvGuard {
public:
  explicit EnvGuard(const EnvSettings& settings = {}) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const auto equals = text.find('=');
      if (text.starts_with("TESTRUN_") && equals != std::string::npos) {
        saved_.emplace_back(text.substr(0, equals), text.substr(equals + 1));
      }
    }
    // A separate pass, because unsetenv changes the array the loop above walks through.
    for (const auto& [name, value] : saved_) {
      unsetenv(name.c_str());
    }
    for (const auto& [name, value] : settings) {
      set(name, value);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  // Names set are removed before saved values return: TESTRUN_X saved as 1 and set to 2 must end
  // as 1, not unset.
  ~EnvGuard() {
    for (const auto& name : touched_) {
      unsetenv(name.c_str());
    }
    for (const auto& [name, value] : saved_) {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }

  void set(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
    touched_.push_back(name);
  }

private:
  std::vector<std::pair<std::string, std::string>> saved_;
  std::vector<std::string> touched_;
};

}  // namespace runner_test
