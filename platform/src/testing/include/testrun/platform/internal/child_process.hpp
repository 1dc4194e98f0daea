#pragma once
// Running another program, or a copy of this one, and collecting what it wrote: for the
// test suites and the benchmark tools, which drive the real executables from outside.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testrun/platform/expected.hpp"
#include "testrun/platform/io_error.hpp"

namespace testrun::platform {

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// Where a child's standard output goes.
enum class ChildOutput : std::uint8_t {
  Pipe,        // collected into ChildResult::out
  File,        // the file at ChildRequest::output_path (created or truncated)
  Terminal,    // a new pseudo-terminal, which standard error shares; what it shows is `out`
  Closed,      // no standard output at all
  BrokenPipe,  // a pipe whose reader has gone before the child writes
  Inherit,     // the caller's standard input, output and error (`input` is not used)
};

struct ChildRequest {
  std::string program;                 // path of the executable
  std::vector<std::string> arguments;  // after the program name, which is `program`
  EnvironmentList environment;         // the child's whole environment
  std::string input;                   // written to standard input, which is then closed
  ChildOutput output = ChildOutput::Pipe;
  std::string output_path;  // for ChildOutput::File
  std::string error_path;   // when set, standard error goes to this file instead
  // When set, a child still running after this long is killed and `timed_out` set.
  std::optional<std::chrono::milliseconds> timeout;
};

struct ChildResult {
  std::string out;               // see ChildOutput
  std::string err;               // standard error (empty with ChildOutput::Terminal)
  std::optional<int> exit_code;  // set when the child exited
  std::optional<int> signal;     // set when a signal ended it
  bool aborted = false;          // it ended by an abort (SIGABRT, or the Windows fail-fast)
  bool timed_out = false;        // killed after the request's timeout
  std::chrono::microseconds user_time{};
  std::chrono::microseconds system_time{};
  std::uint64_t peak_rss_kib = 0;        // the child's peak resident set
  std::chrono::nanoseconds wall_time{};  // from start to reaping

  bool exited_with(int code) const { return exit_code && *exit_code == code; }
};

// Starts the program, feeds its input, collects its output until it ends and waits for it.
// The child has no descriptors but its standard ones. An error only when it could not be
// started at all.
[[nodiscard]] Expected<ChildResult, IoError> run_child(const ChildRequest& request);

// Runs body in a copy of the calling process with standard output on a pipe or on a new
// pseudo-terminal and returns what it wrote there. The copy ends when body returns.
std::string run_in_copy(const std::function<void()>& body, bool on_terminal);

// The path of the program named `name` on PATH, or nothing when it is not there.
std::optional<std::string> find_program(std::string_view name);

// The path of the running executable.
std::string current_executable();

}  // namespace testrun::platform
