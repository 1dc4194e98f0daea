// Runs one command and reports what it cost: wall time from start to reap, user and system
// CPU time, and peak resident set size. A separate small launcher, because a child started
// from the comparison script would inherit the script's peak RSS (the kernel keeps the
// high-water mark across exec) and hide the small programs' footprint.
//
// usage: measure_child COMMAND [ARGS...]
// The command inherits standard input, output and error; the figures go to descriptor 3 as
// "wall_ns user_ns system_ns maxrss_kib exit_status\n".
#include <chrono>
#include <cstdio>
#include <string>

#include "testrun/platform/environment.hpp"
#include "testrun/platform/internal/child_process.hpp"
#include "testrun/platform/standard_streams.hpp"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: measure_child COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  testrun::platform::ChildRequest request;
  request.program = argv[1];
  for (int i = 2; i < argc; ++i) request.arguments.emplace_back(argv[i]);
  request.environment = testrun::platform::env_vars();
  request.output = testrun::platform::ChildOutput::Inherit;
  const auto result = testrun::platform::run_child(request);
  if (!result) {
    std::fprintf(stderr, "measure_child: %s\n", result.error().describe().c_str());
    return 2;
  }
  const auto nanoseconds = [](auto duration) {
    return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count());
  };
  const int exit_status = result->exit_code ? *result->exit_code : 128 + result->signal.value_or(0);
  const std::string report = nanoseconds(result->wall_time) + " " + nanoseconds(result->user_time) + " " +
                             nanoseconds(result->system_time) + " " + std::to_string(result->peak_rss_kib) + " " +
                             std::to_string(exit_status) + "\n";
  return testrun::platform::write_all(3, report) ? 2 : 0;
}
