#pragma once
// Which test the calling thread runs, for whoever must name it when the process ends early.
#include <optional>
#include <string>

namespace testrun::core {

// Names the calling thread's test for as long as its body runs. The name must stay where it
// is until then.
class RunningTest {
public:
  explicit RunningTest(const std::string& name) noexcept;
  ~RunningTest();
  RunningTest(const RunningTest&) = delete;
  RunningTest& operator=(const RunningTest&) = delete;
};

// The name of the test whose body the calling thread runs, if any.
std::optional<std::string> running_test_name();

}  // namespace testrun::core
