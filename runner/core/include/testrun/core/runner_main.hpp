#pragma once
// The runner's main routine: the settings, then a listing or a run, then the exit status.
#include <span>
#include <string>
#include <vector>

#include "testrun/model/cli.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// Parses the arguments (program path first), then lists or runs the cases. Returns when
// the process is to end with status 0; ends the process itself with status 101 (after
// flushing standard output) on a refused command line, an I/O error or a failed test. The
// dialect decides the unstable-option gate and the help text.
void runner_main(std::span<const std::string> args, std::vector<model::TestCase> cases,
                 model::CliDialect dialect = model::CliDialect::Specified);

}  // namespace testrun::core
