/*
 * Turns a test's ChildOptions into a platform request, runs it and hands the result back, with the
 * environment filtered on the way. The masking functions work on the collected text afterwards, so
 * that output with run times and ids can be compared as a whole.
 */
#include "test_support/child_process.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "testrun/platform/environment.hpp"

namespace test_support {

namespace {

// What a build farm sets for the test process that runs us; a child must not take it for
// its own (run only a shard, write the farm's JUnit file) unless a test says so.
bool is_build_farm_variable(std::string_view name) {
  for (const std::string_view farm : {"TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE",
                                      "XML_OUTPUT_FILE", "TESTBRIDGE_TEST_ONLY", "TEST_PREMATURE_EXIT_FILE"}) {
    if (name == farm) return true;
  }
  return false;
}

}  // namespace

testrun::platform::EnvironmentList child_environment(const ChildOptions& options) {
  testrun::platform::EnvironmentList env;
  for (auto& [name, value] : testrun::platform::env_vars()) {
    if (!options.keep_testrun_env && name.starts_with("TESTRUN_")) continue;
    if (is_build_farm_variable(name)) continue;
    bool overridden = false;
    for (const auto& [key, override_value] : options.env) overridden = overridden || key == name;
    if (!overridden) env.emplace_back(std::move(name), std::move(value));
  }
  // Overrides skip both filters above, so a test can still hand the child a TESTRUN_ or build farm
  // variable by naming it. A nullopt entry has already kept the parent's value out and adds
  // nothing here, which leaves the variable unset.
  for (const auto& [key, value] : options.env) {
    if (value) env.emplace_back(key, *value);
  }
  return env;
}

ChildResult run(const std::string& exe, const std::vector<std::string>& args, const ChildOptions& options) {
  testrun::platform::ChildRequest request;
  request.program = exe;
  request.arguments = args;
  request.environment = child_environment(options);
  request.input = options.stdin_bytes;
  // A stdout_path wins over whatever options.output says.
  request.output = options.stdout_path.empty() ? options.output : ChildOutput::File;
  request.output_path = options.stdout_path;
  request.error_path = options.stderr_path;
  request.timeout = options.timeout;
  auto result = testrun::platform::run_child(request);
  if (!result) {
    // This records a failure without leaving the calling test, which goes on with the empty
    // result.
    ADD_FAILURE() << "cannot start " << exe << ": " << result.error().describe();
    return {};
  }
  return std::move(*result);
}

std::string mask(const std::string& text, const std::string& pattern, const std::string& replacement) {
  return std::regex_replace(text, std::regex(pattern), replacement);
}

std::string mask_times_and_ids(const std::string& text) {
  // The digit counts are exact: "finished in 0.012s" stays unmasked, so a change of the time
  // format still shows.
  std::string masked = mask(text, R"(finished in [0-9]+\.[0-9]{2}s)", "finished in {T}s");
  masked = mask(masked, R"(<[0-9]+\.[0-9]{3}s>)", "<{T}s>");
  // The quote before the bracket limits this to ids that follow a quoted name, and $1 puts the
  // matched word back: "' (12345) panicked" becomes "' ({ID}) panicked".
  masked = mask(masked, R"(' \([0-9]+\) (panicked|has overflowed))", "' ({ID}) $1");
  return masked;
}

}  // namespace test_support
