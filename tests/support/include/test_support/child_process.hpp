#pragma once
// Runs an executable as a child process with controlled arguments and environment and
// collects what it wrote and how it ended.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testrun/platform/internal/child_process.hpp"

namespace test_support {

using ChildResult = testrun::platform::ChildResult;
using ChildOutput = testrun::platform::ChildOutput;
using EnvOverrides = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ChildOptions {
  // Overrides applied on top of the parent's environment; nullopt unsets the variable.
  EnvOverrides env;
  // Variables of the parent whose name starts with TESTRUN_ are dropped unless this is set,
  // so a developer's shell settings cannot change expected output. A build farm's test
  // variables (TEST_SHARD_INDEX, XML_OUTPUT_FILE, ...) are always dropped: they are meant
  // for the test process, not its children.
  bool keep_testrun_env = false;
  // Where standard output goes. A stdout_path (for example "/dev/full") sends it to that file.
  ChildOutput output = ChildOutput::Pipe;
  std::string stdout_path;
  // When set, standard error goes to this file (for example "/dev/full").
  std::string stderr_path;
  // Bytes written to the child's standard input (then closed).
  std::string stdin_bytes;
  // A child still running after this long is killed (the result says timed_out), so a
  // hanging executable fails its test instead of stalling the suite.
  std::chrono::milliseconds timeout{std::chrono::seconds(120)};
};

// Runs exe with args (the program name is exe itself) and waits for it to end. Fails the
// calling test (and gives an empty result) when the child cannot be started at all.
ChildResult run(const std::string& exe, const std::vector<std::string>& args, const ChildOptions& options = {});

// The parent's environment with the options applied.
testrun::platform::EnvironmentList child_environment(const ChildOptions& options);

// Replaces every match of pattern in text with replacement (for run times, thread ids).
std::string mask(const std::string& text, const std::string& pattern, const std::string& replacement);

// The usual masks: "finished in 0.01s" -> "finished in {T}s", "<0.004s>" -> "<{T}s>", and
// "(12345) panicked" / "(12345) has overflowed" -> "({ID}) ...".
std::string mask_times_and_ids(const std::string& text);

}  // namespace test_support
