/*
 * Finds a program on PATH and runs it as a child with the parent's environment unfiltered. A
 * program that is missing or cannot start gives status -1 and a reason in err rather than a test
 * failure, so callers must check the status themselves.
 */
#include "test_support/consumer.hpp"

#include "testrun/platform/environment.hpp"
#include "testrun/platform/internal/child_process.hpp"

namespace test_support {

std::optional<std::string> program_path(std::string_view name) { return testrun::platform::find_program(name); }

ConsumerRun run_consumer(std::string_view program, const std::vector<std::string>& args, std::string_view input) {
  ConsumerRun run;
  const std::optional<std::string> path = testrun::platform::find_program(program);
  if (!path) {
    run.err = std::string(program) + " is not installed";
    return run;
  }
  testrun::platform::ChildRequest request;
  request.program = *path;
  request.arguments = args;
  request.environment = testrun::platform::env_vars();
  request.input = std::string(input);
  auto result = testrun::platform::run_child(request);
  if (!result) {
    run.err = result.error().describe();
    return run;
  }
  // A child that ended without an exit code also gives -1, but keeps its output.
  run.status = result->exit_code.value_or(-1);
  run.out = std::move(result->out);
  run.err = std::move(result->err);
  return run;
}

}  // namespace test_support
