#include "testrun/core/entry.hpp"

#include "testrun/checks/panic_hook.hpp"
#include "testrun/core/driver.hpp"
#include "testrun/core/exits.hpp"
#include "testrun/core/runner_main.hpp"
#include "testrun/debug_text.hpp"
#include "testrun/platform/arguments.hpp"
#include "testrun/platform/fatal_ends.hpp"
#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::core {
namespace {

// The status the process is to end with. A panic that escapes ends it here: it may come
// from the run's own bookkeeping while workers still run.
int run_with_cases(std::vector<model::TestCase> cases, model::CliDialect dialect) {
  platform::install_stack_overflow_handler();
  // A reader that goes away (`| head`) is an I/O error the run reports, not a silent death.
  platform::prepare_standard_streams();
  try {
    const std::vector<std::string> args = unicode_arguments(platform::process_arguments());
    return runner_main(args, std::move(cases), dialect);
  } catch (const testrun::Panic&) {
    // The report was written when the panic was raised.
    exit_with_failure();
  }
}

// Returning from main runs the static destructors, which a worker thread that may still run
// could find gone, and a leak checker's own check at exit, which would replace the run's
// status with its own: such a process ends here instead, with the run's status.
int returnable(int status) {
  if (workers_outlive_runs() || platform::leak_check_linked()) end_process(status);
  return status;
}

// The specified entry returns only when the process is to end with success.
void end_unless_success(int status) {
  status = returnable(status);
  if (status != 0) end_process(status);
}

}  // namespace

std::vector<std::string> unicode_arguments(std::vector<std::string> raw) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (!text::is_valid_utf8(raw[i])) {
      testrun::panic("process argument " + std::to_string(i) +
                     " is not valid Unicode: " + testrun::debug_text_of(text::lossy_utf8(raw[i])));
    }
  }
  return raw;
}

void run_static_tests(std::span<const model::TestCase* const> tests, model::CliDialect dialect) {
  std::vector<model::TestCase> cases;
  cases.reserve(tests.size());
  for (const model::TestCase* test : tests) cases.push_back(*test);
  end_unless_success(run_with_cases(std::move(cases), dialect));
}

void run_static_tests(std::span<const model::TestCase> tests, model::CliDialect dialect) {
  end_unless_success(run_with_cases(std::vector<model::TestCase>(tests.begin(), tests.end()), dialect));
}

int run_cases(std::vector<model::TestCase> cases, model::CliDialect dialect) {
  return returnable(run_with_cases(std::move(cases), dialect));
}

}  // namespace testrun::core
