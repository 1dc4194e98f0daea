#pragma once
// Turning the process arguments into the run's settings.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "testrun/model/settings.hpp"
#include "testrun/platform/io_error.hpp"

namespace testrun::model {

// What the command line asked for: run (or list) with settings, nothing more after the help
// text, or nothing at all because the line was refused.
struct ParseOutcome {
  enum class Kind : std::uint8_t { Run, HelpShown, Rejected };

  Kind kind = Kind::Run;
  RunSettings settings;  // meaningful for Run only
  std::string message;   // meaningful for Rejected only: the text after "error: "
  // The help text (HelpShown) or the deprecation warning (Run) could not be written: the
  // process must not end with success, even when the run or listing that follows does.
  std::optional<platform::IoError> write_error;

  static ParseOutcome run(RunSettings settings) { return {Kind::Run, std::move(settings), {}, {}}; }
  static ParseOutcome help_shown() { return {Kind::HelpShown, {}, {}, {}}; }
  static ParseOutcome rejected(std::string message) { return {Kind::Rejected, {}, std::move(message), {}}; }
};

// Where parsing writes: the help text to out, the --logfile deprecation warning to err.
// A failed write is given back in ParseOutcome::write_error; parsing goes on regardless.
struct ParseWriters {
  std::function<platform::IoStatus(std::string_view)> out;
  std::function<platform::IoStatus(std::string_view)> err;
};

// Whom the command line speaks to. Specified: an executable whose options, unstable-option
// gate and help text are fixed to the letter (dashboard_projection_tests). Framework: a
// project's own test executable on testrun, where the machine-readable formats, the shuffle,
// fail-fast and the time reports need no gate and the help speaks of the C++ API.
enum class CliDialect : std::uint8_t { Specified, Framework };

// Parses the full argument list (program name first) and the TESTRUN_* variables it needs.
// Writes the help text to standard output and the log-file warning to standard error.
// A malformed TESTRUN_SHUFFLE_SEED or time variable raises testrun::panic.
ParseOutcome parse_run_settings(std::span<const std::string> args, CliDialect dialect = CliDialect::Specified);

// The same, writing through the given writers instead of the standard streams.
ParseOutcome parse_run_settings(std::span<const std::string> args, const ParseWriters& writers,
                                CliDialect dialect = CliDialect::Specified);

}  // namespace testrun::model
