#pragma once
// Runs a real consumer program (jq, xmllint) on bytes our sinks wrote, so the tests prove
// that other programs read our output, not just that it looks right.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct ConsumerRun {
  int status = -1;  // exit status, -1 when it did not exit normally or could not start
  std::string out;  // standard output
  std::string err;  // standard error, or why the program could not run
};

// The path of the program on PATH, or nothing when it is not installed.
std::optional<std::string> program_path(std::string_view name);

// Runs the program found on PATH with the arguments and `input` on its standard input.
ConsumerRun run_consumer(std::string_view program, const std::vector<std::string>& args, std::string_view input);

}  // namespace test_support
