#pragma once
// Gives a test a clean TESTRUN_* environment, lets it set and unset variables, and puts
// every variable it touched back as it was afterwards.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

using EnvSettings = std::vector<std::pair<std::string, std::string>>;

class EnvGuard {
public:
  // Unsets every TESTRUN_* variable (a developer's shell settings must not change what a
  // test sees), then sets the given ones.
  explicit EnvGuard(const EnvSettings& settings = {});
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  ~EnvGuard();

  EnvGuard& set(const std::string& name, const std::string& value);
  EnvGuard& unset(const std::string& name);

private:
  void remember(const std::string& name);
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace test_support
