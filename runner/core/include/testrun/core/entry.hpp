#pragma once
// From process start to runner_main: the arguments as UTF-8 texts and the registered cases.
#include <span>
#include <string>
#include <vector>

#include "testrun/model/cli.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// Collects the process arguments, copies the table in order and calls runner_main. Returns
// when the process is to end with status 0. A panic that escapes (an argument that is not
// valid UTF-8, a malformed environment value) ends the process with status 101 after its
// report. The dialect decides the unstable-option gate and the help text.
void run_static_tests(std::span<const model::TestCase* const> tests,
                      model::CliDialect dialect = model::CliDialect::Specified);
void run_static_tests(std::span<const model::TestCase> tests, model::CliDialect dialect = model::CliDialect::Specified);

// The same for an owned list of cases, returning the status the process is to end with
// when main may return it: when a run left worker threads that may still run, or a panic
// escapes, the process ends here instead (status 101).
[[nodiscard]] int run_cases(std::vector<model::TestCase> cases, model::CliDialect dialect);

// The arguments as texts; panics naming the first argument that is not valid UTF-8.
std::vector<std::string> unicode_arguments(std::vector<std::string> raw);

}  // namespace testrun::core
