#include "testrun/core/runner_main.hpp"

#include <optional>
#include <utility>

#include "testrun/checks/capture.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/core/driver.hpp"
#include "testrun/core/exits.hpp"
#include "testrun/core/internal/capture_flush.hpp"
#include "testrun/core/internal/farm_files.hpp"
#include "testrun/core/internal/listing.hpp"
#include "testrun/model/build_farm.hpp"
#include "testrun/model/cli.hpp"
#include "testrun/platform/fatal_ends.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/platform/output_file.hpp"

namespace testrun::core {
namespace {

// The settings a build farm's environment adds: its filter first, this process's shard and
// the JUnit copy; its status and premature-exit files are created here, every path settled
// once, before any test can change the working directory. A malformed shard pair, a path
// the farm's file cannot have, or a file that cannot be created, gives the status the
// process is to end with, its message written.
std::optional<int> add_build_farm(model::RunSettings& settings) {
  auto farm = model::build_farm_from_environment();
  if (!farm) return report_rejection(farm.error());
  if (auto refused = prepare_farm_files(*farm)) return report_rejection(*refused);
  if (farm->premature_exit_file) {
    if (auto error = mark_running(*farm->premature_exit_file)) return report_io_error(*error);
  }
  if (farm->shard_status_file) {
    // Touching the file tells the farm that this program shards.
    auto file = platform::OutputFile::create(platform::utf8_of(*farm->shard_status_file));
    if (!file) return report_io_error(file.error());
  }
  if (farm->test_filter) settings.filters.insert(settings.filters.begin(), *farm->test_filter);
  settings.shard = farm->shard;
  settings.junit_file = farm->xml_output_file;
  return std::nullopt;
}

// A reader that stops early (`my_tests --list | head`, a pager quit) has had what it wanted:
// in a consumer's executable that ends quietly with status 0, as command-line tools do. The
// specified dialect keeps its error.
bool reader_went_away(const platform::IoError& error, model::CliDialect dialect) {
  return dialect == model::CliDialect::Framework && error.is_broken_pipe();
}

// The status after the error, or 0 when the error only says that the reader went away.
int status_after_write_error(const platform::IoError& error, model::CliDialect dialect) {
  if (reader_went_away(error, dialect)) return 0;
  return report_io_error(error);
}

}  // namespace

int runner_main(std::span<const std::string> args, std::vector<model::TestCase> cases, model::CliDialect dialect) {
  model::ParseOutcome outcome = model::parse_run_settings(args, dialect);
  if (outcome.kind == model::ParseOutcome::Kind::Rejected) return report_rejection(outcome.message);
  // A help text that could not be written is a failure, and so is a warning that could not
  // be: once the run or listing has had its say, nothing else would report it.
  if (outcome.kind == model::ParseOutcome::Kind::HelpShown) {
    return outcome.write_error ? status_after_write_error(*outcome.write_error, dialect) : 0;
  }
  model::RunSettings& settings = outcome.settings;
  if (const std::optional<int> refused = add_build_farm(settings)) return *refused;
  if (settings.list) {
    int status = 0;
    if (auto error = list_cases(settings, cases, nullptr)) {
      status = status_after_write_error(*error, dialect);
    } else if (outcome.write_error) {
      status = status_after_write_error(*outcome.write_error, dialect);
    }
    end_normally();
    return status;
  }
  // Before any worker exists, so no thread prints while the streams are switched.
  checks::install_capture_streams();
  if (!settings.no_capture) {
    checks::set_panic_hook(core::capture_flush_hook(checks::take_panic_hook()));
    platform::set_crash_output_hook(capture_of_crashing_thread);
  }
  auto result = run_console(settings, std::move(cases));
  (void)checks::take_panic_hook();
  if (!result) return report_io_error(result.error());
  if (!*result) {
    end_normally();
    return FAILURE_STATUS;
  }
  if (outcome.write_error) return report_io_error(*outcome.write_error);
  end_normally();
  return 0;
}

}  // namespace testrun::core
