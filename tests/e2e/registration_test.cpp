// Tests that register themselves (TESTRUN_TEST, TESTRUN_BENCH), run from outside: the
// runner receives them in name order with their true source positions and attributes,
// whichever file and order they were registered in; a name used twice stops the program.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"

namespace {

// Runs two executables built from self-registering cases and checks what they print and how they
// exit. One holds a valid set of cases and serves the listing, option, help and verdict tests; the
// other holds a repeated name and can only show the error, since it stops before running anything.
// position_of finds the expected positions of the valid cases in their sources, whereas the
// positions in the duplicate error are fixed text.
const std::string CASES = REGISTERED_CASES_EXE;
const std::string DUPLICATES = DUPLICATE_CASES_EXE;

// The JSON listing's position fields of a test name written right after a macro's
// opening parenthesis, found in its source.
std::string position_of(const std::string& file, const std::string& name) {
  std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/" + file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // No character after the name is checked, so the name must not also be the beginning of one
    // that appears earlier in the file.
    if (const auto paren = line.find("(" + name); paren != std::string::npos) {
      // The name starts one past the parenthesis and columns count from 1, hence the 2: in
      // `TESTRUN_TEST(` the parenthesis is at index 12 and the name at column 14. The caller
      // supplies the `start_line` key in front.
      return std::to_string(number) + ", \"start_col\": " + std::to_string(paren + 2);
    }
  }
  ADD_FAILURE() << name << " is not in " << file;
  return {};
}

TEST(Registration, CasesArriveInNameOrderWithTheirPositions) {
  const auto listing = test_support::run(CASES, {"--list"});
  EXPECT_EQ(listing.out,
            "alpha_fails: test\nbench_adds: benchmark\nbeta_panics_as_expected: test\n"
            "gamma_should_panic_but_passes: test\nmid_is_ignored: test\nzeta_passes: test\n\n"
            "5 tests, 1 benchmark\n");

  const auto json = test_support::run(CASES, {"--format", "json", "--list"});
  const std::string a = "runner/registration/tests/cases_a.cpp";
  const std::string b = "runner/registration/tests/cases_b.cpp";
  for (const auto& [file, name] : std::vector<std::pair<std::string, std::string>>{
           {a, "alpha_fails"}, {a, "bench_adds"}, {b, "beta_panics_as_expected"}, {a, "zeta_passes"}}) {
    const std::string expected = "\"name\": \"" + name + "\", \"ignore\": ";
    const auto at = json.out.find(expected);
    ASSERT_NE(at, std::string::npos) << json.out;
    // Cutting out the one line keeps the position of another test from satisfying the check below.
    const std::string line = json.out.substr(at, json.out.find('\n', at) - at);
    EXPECT_NE(line.find("\"source_path\": \"" + file + "\", \"start_line\": " + position_of(file, name)),
              std::string::npos)
        << line;
  }
  EXPECT_NE(json.out.find("\"name\": \"mid_is_ignored\", \"ignore\": true, \"ignore_message\": \"not today\""),
            std::string::npos)
      << json.out;
}

// A project's own executable opens every option without the unstable-option gate, and its
// help speaks of what its authors write.
TEST(Registration, AConsumersExecutableNeedsNoGateAndSpeaksCpp) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string shown;
  };
  // Each option is used without `-Z unstable-options`, and the fourth entry shows that giving it
  // is still accepted. Only the key `shuffle_seed` and the opening `<` of the time are compared,
  // because the values after them vary between runs.
  const std::vector<Case> cases = {
      {{"--format", "junit", "--exact", "zeta_passes"}, 0, "<testsuite name=\"test\""},
      {{"--format", "json", "--shuffle", "--exact", "zeta_passes"}, 0, "\"shuffle_seed\": "},
      {{"--shuffle-seed", "7", "--fail-fast", "--report-time", "--ensure-time", "--exact", "zeta_passes"},
       0,
       "test zeta_passes ... ok <"},
      {{"-Z", "unstable-options", "--exact", "zeta_passes"}, 0, "1 passed"},
      {{"-Z", "nightly"}, 101, "error: Unrecognized option to `Z`\n"},
  };
  for (const Case& c : cases) {
    const auto result = test_support::run(CASES, c.args);
    // The exit code is empty when the child ended abnormally, and an empty value equals no status,
    // so that fails here too.
    EXPECT_EQ(result.exit_code, c.status) << c.args.front() << "\n" << result.out << result.err;
    EXPECT_NE((result.out + result.err).find(c.shown), std::string::npos) << result.out << result.err;
  }

  const auto help = test_support::run(CASES, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* shown : {"TESTRUN_TEST(name, testrun::should_panic())", "XML_OUTPUT_FILE",
                            "--format pretty|terse|json|junit", "Excludes tests marked testrun::should_panic"}) {
    EXPECT_NE(help.out.find(shown), std::string::npos) << shown << "\n" << help.out;
  }
  for (const char* hidden : {"PlainTest", "MustPanicWith", "panic=abort", "nightly", "-Z unstable-options"}) {
    EXPECT_EQ(help.out.find(hidden), std::string::npos) << hidden << "\n" << help.out;
  }
}

TEST(Registration, AttributesDecideTheVerdicts) {
  // Without `--bench` the benchmark runs like a test and reports `ok`; the run below has it
  // measured and reports `bench:`.
  const auto result = test_support::run(CASES, {"--test-threads", "1"});
  EXPECT_TRUE(result.exited_with(101));
  for (const std::string line :
       {"test alpha_fails ... FAILED\n", "test beta_panics_as_expected - should panic ... ok\n",
        "test gamma_should_panic_but_passes - should panic ... FAILED\n",
        "test mid_is_ignored ... ignored, not today\n", "test zeta_passes ... ok\n", "test bench_adds ... ok\n",
        "alpha was here\n", "failed: arithmetic\n"}) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
  const auto benchmarks = test_support::run(CASES, {"--bench"});
  // Status 0 also shows that the tests do not count in this mode, as `alpha_fails` would make it
  // 101.
  EXPECT_TRUE(benchmarks.exited_with(0)) << benchmarks.out;
  EXPECT_NE(benchmarks.out.find("test bench_adds ... bench:"), std::string::npos) << benchmarks.out;
}

TEST(Registration, ANameUsedTwiceStopsTheProgram) {
  const auto result = test_support::run(DUPLICATES, {});
  EXPECT_TRUE(result.exited_with(101));
  EXPECT_EQ(result.out, "");
  // Both positions are given, so either declaration can be found from the message. Column 14 is
  // where a name starts after `TESTRUN_TEST(`, which is 13 characters long.
  EXPECT_EQ(result.err,
            "error: two tests are named `same_name`: at runner/registration/tests/duplicate_a.cpp:4:14 and at "
            "runner/registration/tests/duplicate_b.cpp:4:14\n");
}

}  // namespace
