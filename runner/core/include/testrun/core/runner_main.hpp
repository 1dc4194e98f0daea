#pragma once
// The runner's main routine: the settings, then a listing or a run, then the exit status.
#include <span>
#include <string>
#include <vector>

#include "testrun/model/cli.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// Parses the arguments (program path first), then lists or runs the cases. Returns the
// status the process is to end with: 0, or 101 on a refused command line (its message
// written), an I/O error (written) or a failed test; the entry ends the process. The dialect
// decides the unstable-option gate and the help text.
[[nodiscard]] int runner_main(std::span<const std::string> args, std::vector<model::TestCase> cases,
                              model::CliDialect dialect = model::CliDialect::Specified);

}  // namespace testrun::core
