#include "testrun/core/exits.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "testrun/checks/panic_report.hpp"
#include "testrun/core/internal/execution.hpp"
#include "testrun/core/internal/running_test.hpp"
#include "testrun/platform/fatal_ends.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/platform/output_file.hpp"
#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/process_identity.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::core {
namespace {

std::atomic<bool> g_run_in_progress{false};
// The process the runner started in; a copy of it made by fork (by the raw system call
// too, where no at-fork handler runs) leaves the run's files and exits alone.
std::atomic<std::uint64_t> g_runner_process{0};

bool in_a_copy() {
  const std::uint64_t runner = g_runner_process.load();
  return runner != 0 && runner != platform::current_process_id();
}
// Set in a copy of the process that a test body forked during the run.
std::atomic<bool> g_forked_during_run{false};

// Never destroyed: the exits run while other threads may still be about.
std::optional<std::filesystem::path>& running_marker() {
  static auto* marker = new std::optional<std::filesystem::path>;
  return *marker;
}

// Runs on the thread that called exit() (or quick_exit()), first among the handlers
// registered before the run (they run in reverse order), and never returns while a run is
// in progress.
void end_run_early(std::string_view call) {
  if (!g_run_in_progress.load() || in_a_copy()) return;
  if (const std::optional<std::string> test = running_test_name()) {
    platform::write_to_standard_error("error: test " + *test + " called " + std::string(call) +
                                      " before the run finished\n");
  } else {
    platform::write_to_standard_error("error: thread '" + checks::current_thread_display_name() + "' called " +
                                      std::string(call) + " before the run finished\n");
  }
  // The run is cut short as surely as by a signal: the build farm's file says so.
  platform::run_fatal_end_hook("exit()");
  platform::flush_and_exit(FAILURE_STATUS);
}

void on_exit_during_run() { end_run_early("exit()"); }
void on_quick_exit_during_run() { end_run_early("quick_exit()"); }

// The copy is not the run: its exit() and its status are its own, and the build farm's
// marker is the parent's to remove.
void on_fork_during_run() {
  if (!g_run_in_progress.load()) return;
  g_run_in_progress.store(false);
  g_forked_during_run.store(true);
  running_marker().reset();
}

}  // namespace

ExitDuringRun::ExitDuringRun() {
  g_runner_process.store(platform::current_process_id());
  static std::once_flag registered;
  std::call_once(registered, [] {
    (void)std::atexit(on_exit_during_run);
    (void)platform::on_quick_exit(on_quick_exit_during_run);
    (void)platform::on_forked_child(on_fork_during_run);
  });
  g_run_in_progress.store(true);
}

ExitDuringRun::~ExitDuringRun() { g_run_in_progress.store(false); }

platform::IoStatus mark_running(const std::filesystem::path& marker) {
  auto file = platform::OutputFile::create(platform::utf8_of(marker));
  if (!file) return std::move(file.error());
  g_runner_process.store(platform::current_process_id());
  running_marker() = marker;
  return std::nullopt;
}

void end_normally() {
  if (!running_marker() || in_a_copy()) return;
  std::error_code ignored;
  std::filesystem::remove(*running_marker(), ignored);
  running_marker().reset();
}

int report_rejection(std::string_view message) {
  end_normally();
  platform::write_to_standard_error("error: " + std::string(message) + "\n");
  return FAILURE_STATUS;
}

int report_io_error(const platform::IoError& error) {
  end_normally();
  platform::write_to_standard_error("error: io error when listing tests: " + error.describe() + "\n");
  return FAILURE_STATUS;
}

void end_process(int status) {
  end_normally();
  platform::flush_and_exit(status);
}

bool is_forked_child() { return g_forked_during_run.load() || in_a_copy(); }

void end_forked_child(bool body_finished) { platform::flush_and_exit(body_finished ? 0 : FAILURE_STATUS); }

void exit_with_failure() { end_process(FAILURE_STATUS); }

}  // namespace testrun::core
