// Every report format byte for byte, as the real executables write it, against the files in
// tests/e2e/golden/ (run times and thread ids masked). A change of any report byte shows here
// as a diff; scripts/update-golden.sh writes the files anew from the executables and shows it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/files.hpp"

namespace {

const std::filesystem::path GOLDEN_DIR = PROJECT_SOURCE_DIR "/tests/e2e/golden";

struct GoldenCase {
  const char* file;  // under tests/e2e/golden/
  const char* exe;
  std::vector<std::string> args;
  // The JUnit form CI servers read carries the measured times, which vary from run to run.
  bool measured_junit_times = false;
};

// Shown by GoogleTest (and CTest's names) as its file.
void PrintTo(const GoldenCase& golden, std::ostream* out) { *out << golden.file; }

// One thread, so the results come in name order; the fixture's cases that end the process,
// sleep, depend on the stack size or print through C stdio (captured on Linux only) are left
// out, so the same bytes hold on every system.
std::vector<std::string> fixture_args(std::vector<std::string> more) {
  std::vector<std::string> args = {"--test-threads", "1",      "--skip",     "abort_", "--skip",
                                   "slow_pass",      "--skip", "stack_size", "--skip", "c_stdio"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> one_thread_args(std::vector<std::string> more) {
  std::vector<std::string> args = {"--test-threads", "1"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

const std::vector<GoldenCase>& cases() {
  static const std::vector<GoldenCase> all = {
      {"dashboard_pretty.txt", DASHBOARD_TESTS_EXE, one_thread_args({})},
      {"dashboard_terse.txt", DASHBOARD_TESTS_EXE, one_thread_args({"--format", "terse"})},
      {"dashboard_json.txt", DASHBOARD_TESTS_EXE, one_thread_args({"-Z", "unstable-options", "--format", "json"})},
      {"dashboard_junit.txt", DASHBOARD_TESTS_EXE, one_thread_args({"-Z", "unstable-options", "--format", "junit"})},
      {"dashboard_list.txt", DASHBOARD_TESTS_EXE, {"--list"}},
      {"dashboard_list_json.txt", DASHBOARD_TESTS_EXE, {"-Z", "unstable-options", "--format", "json", "--list"}},
      {"fixture_pretty.txt", FIXTURE_TESTS_EXE, fixture_args({})},
      {"fixture_pretty_show_output.txt", FIXTURE_TESTS_EXE, fixture_args({"--show-output"})},
      {"fixture_terse.txt", FIXTURE_TESTS_EXE, fixture_args({"--format", "terse"})},
      {"fixture_json.txt", FIXTURE_TESTS_EXE, fixture_args({"-Z", "unstable-options", "--format", "json"})},
      {"fixture_junit.txt", FIXTURE_TESTS_EXE, fixture_args({"-Z", "unstable-options", "--format", "junit"})},
      {"fixture_list.txt", FIXTURE_TESTS_EXE, fixture_args({"--list"})},
      // A consumer's executable (built with testrun::main): the framework dialect, whose
      // formats need no unstable options, and the JUnit form CI servers read.
      {"consumer_pretty.txt", JUNIT_CI_EXE, one_thread_args({})},
      {"consumer_terse.txt", JUNIT_CI_EXE, one_thread_args({"--format", "terse"})},
      {"consumer_json.txt", JUNIT_CI_EXE, one_thread_args({"--format", "json"})},
      {"consumer_junit.txt", JUNIT_CI_EXE, one_thread_args({"--format", "junit"}), true},
      {"consumer_list.txt", JUNIT_CI_EXE, {"--list"}},
      {"consumer_list_json.txt", JUNIT_CI_EXE, {"--format", "json", "--list"}},
  };
  return all;
}

// What a run writes: its exit status, then standard output, then standard error, each
// headed, with the run times and thread ids masked.
std::string report_of(const GoldenCase& golden) {
  test_support::ChildOptions options;
  options.env = {{"TESTRUN_UNSTABLE", "1"}};
  const test_support::ChildResult result = test_support::run(golden.exe, golden.args, options);
  const std::string ending = result.exit_code ? "status " + std::to_string(*result.exit_code)
                                              : "signal " + std::to_string(result.signal.value_or(0));
  const std::string text = ending + "\n--- stdout\n" + result.out + "--- stderr\n" + result.err;
  const std::string masked =
      test_support::mask(test_support::mask_times_and_ids(text), R"("exec_time": [0-9.e+-]+)", R"("exec_time": {T})");
  if (!golden.measured_junit_times) return masked;
  return test_support::mask(masked, R"( time="[0-9.e+-]+")", R"( time="{T}")");
}

bool updating() {
  const char* update = std::getenv("TESTRUN_UPDATE_GOLDEN");
  return update != nullptr && *update != '\0';
}

class GoldenReports : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenReports, MatchTheirFileByteForByte) {
  const GoldenCase& golden = GetParam();
  const std::filesystem::path path = GOLDEN_DIR / golden.file;
  const std::string actual = report_of(golden);
  if (updating()) {
    test_support::write_file(path, actual);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing: scripts/update-golden.sh writes it";
  EXPECT_EQ(actual, test_support::read_file(path))
      << "the report differs from " << path << "; if the change is meant, scripts/update-golden.sh writes it anew";
}

INSTANTIATE_TEST_SUITE_P(Formats, GoldenReports, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) {
                           return std::filesystem::path(param.param.file).stem().string();
                         });

}  // namespace
