#pragma once
// The ways the runner ends the process other than returning from main.
#include <filesystem>
#include <string_view>

#include "testrun/platform/io_error.hpp"

namespace testrun::core {

// Creates the file, which every normal end of the process (the exits below, or
// end_normally) removes again: a build farm that finds it knows the process crashed.
[[nodiscard]] platform::IoStatus mark_running(const std::filesystem::path& marker);

// Removes the mark_running file, if any: the process ends the way it means to.
void end_normally();

// The status of a process that ends because something failed.
inline constexpr int FAILURE_STATUS = 101;

// "error: {message}\n" on standard error: a refused command line or build farm setting.
// Returns the status the process is to end with.
[[nodiscard]] int report_rejection(std::string_view message);

// "error: io error when listing tests: {error}\n" on standard error. Returns the status the
// process is to end with.
[[nodiscard]] int report_io_error(const platform::IoError& error);

// Ends the process at once with the status, after flushing standard output, without static
// destructors: for ends that cannot return to main (a panic on the main thread, workers that
// may still run).
[[noreturn]] void end_process(int status);

// Status 101 without a word: the report has said why.
[[noreturn]] void exit_with_failure();

// True in a copy of the process that a test body made with fork during the run: it is not
// the runner, and exit() there ends it with the status it was given.
bool is_forked_child();

// Ends such a copy when the test body returns into the runner there, before it touches any
// of the run's bookkeeping (another thread of the parent may have held its locks): status 0
// when the body finished, 101 when it failed.
[[noreturn]] void end_forked_child(bool body_finished);

// For as long as it lives, a call of exit() or quick_exit() anywhere in the process (a test
// body, a thread it started) ends the process with status 101 and one line on standard
// error naming the test, instead of whatever status it was given with no summary. _Exit and
// _exit end the process without a handler and cannot be told apart from a crash this way.
class ExitDuringRun {
public:
  ExitDuringRun();
  ~ExitDuringRun();
  ExitDuringRun(const ExitDuringRun&) = delete;
  ExitDuringRun& operator=(const ExitDuringRun&) = delete;
};

}  // namespace testrun::core
