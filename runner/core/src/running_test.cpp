#include "testrun/core/internal/running_test.hpp"

namespace testrun::core {
namespace {

// A plain pointer: exit() destroys the thread's thread_local objects before its exit
// handlers run, while the test itself stays where it is.
thread_local const std::string* t_running_test = nullptr;

}  // namespace

RunningTest::RunningTest(const std::string& name) noexcept { t_running_test = &name; }

RunningTest::~RunningTest() { t_running_test = nullptr; }

std::optional<std::string> running_test_name() {
  if (t_running_test == nullptr) return std::nullopt;
  return *t_running_test;
}

}  // namespace testrun::core
