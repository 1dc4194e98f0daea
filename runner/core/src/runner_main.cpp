#include "runner/runner_main.hpp"

#include <utility>

#include "checks/capture.hpp"
#include "checks/panic.hpp"
#include "model/cli.hpp"
#include "runner/driver.hpp"
#include "runner/internal/capture_flush.hpp"
#include "runner/internal/exits.hpp"
#include "runner/internal/listing.hpp"

namespace runner {

void runner_main(std::span<const std::string> args, std::vector<TestCase> cases) {
  const ParseOutcome outcome = parse_run_settings(args);
  if (outcome.kind == ParseOutcome::Kind::Rejected) exit_with_rejection(outcome.message);
  // A help text that could not be written is a failure, and so is a warning that could not
  // be: once the run or listing has had its say, nothing else would report it.
  if (outcome.kind == ParseOutcome::Kind::HelpShown) {
    if (outcome.write_error) exit_with_io_error(*outcome.write_error);
    return;
  }
  const RunSettings& settings = outcome.settings;
  if (settings.list) {
    if (auto error = list_cases(settings, cases, nullptr)) exit_with_io_error(*error);
    if (outcome.write_error) exit_with_io_error(*outcome.write_error);
    return;
  }
  // Before any worker exists, so no thread prints while the streams are switched.
  install_capture_streams();
  if (!settings.no_capture) set_panic_hook(capture_flush_hook(take_panic_hook()));
  auto result = run_console(settings, std::move(cases));
  (void)take_panic_hook();
  if (!result) exit_with_io_error(result.error());
  if (!*result) exit_with_failure();
  if (outcome.write_error) exit_with_io_error(*outcome.write_error);
}

}  // namespace runner
