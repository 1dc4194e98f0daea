#include "runner/internal/exits.hpp"

#include <string>

#include "platform/process_exit.hpp"
#include "platform/standard_streams.hpp"

namespace runner {
namespace {

constexpr int failure_status = 101;

void write_stderr(std::string_view text) { (void)platform::write_all(platform::standard_error, text); }

}  // namespace

void exit_with_rejection(std::string_view message) {
  write_stderr("error: " + std::string(message) + "\n");
  platform::flush_and_exit(failure_status);
}

void exit_with_io_error(const platform::IoError& error) {
  write_stderr("error: io error when listing tests: " + error.describe() + "\n");
  platform::flush_and_exit(failure_status);
}

void exit_with_failure() { platform::flush_and_exit(failure_status); }

}  // namespace runner
