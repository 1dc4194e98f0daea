#include "runner/entry.hpp"

#include "platform/arguments.hpp"
#include "platform/process_exit.hpp"
#include "platform/stack_overflow.hpp"
#include "platform/standard_streams.hpp"
#include "text/utf8.hpp"
#include "checks/debug_text.hpp"
#include "runner/internal/exits.hpp"
#include "runner/runner_main.hpp"
#include "checks/panic.hpp"

namespace runner {
namespace {

void run_with_cases(std::vector<TestCase> cases) {
  platform::install_stack_overflow_handler();
  // A reader that goes away (`| head`) is an I/O error the run reports, not a silent death.
  platform::prepare_standard_streams();
  try {
    const std::vector<std::string> args = unicode_arguments(platform::process_arguments());
    runner_main(args, std::move(cases));
  } catch (const Panic&) {
    // The report was written when the panic was raised.
    exit_with_failure();
  }
}

}  // namespace

std::vector<std::string> unicode_arguments(std::vector<std::string> raw) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (!text::is_valid_utf8(raw[i])) {
      panic("process argument " + std::to_string(i) + " is not valid Unicode: " +
            debug_text(text::lossy_utf8(raw[i])));
    }
  }
  return raw;
}

void run_static_tests(std::span<const TestCase* const> tests) {
  std::vector<TestCase> cases;
  cases.reserve(tests.size());
  for (const TestCase* test : tests) cases.push_back(*test);
  run_with_cases(std::move(cases));
}

void run_static_tests(std::span<const TestCase> tests) {
  run_with_cases(std::vector<TestCase>(tests.begin(), tests.end()));
}

}  // namespace runner
