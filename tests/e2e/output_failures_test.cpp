// Output that cannot go where it should, and files that are not what they seem: a reader
// that went away, a full or closed standard stream, a terminal description that is a FIFO.
// Each ends in a clear error and status 101, or passes over the file, never a hang or a
// silent death.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/files.hpp"
#include "test_support/os_errors.hpp"
#include "testrun/platform/internal/special_files.hpp"

namespace {

const std::string EXE = DASHBOARD_TESTS_EXE;

std::string listing_error(const std::string& os_error) {
  return "error: io error when listing tests: " + os_error + "\n";
}

test_support::ChildOptions unstable(test_support::ChildOutput output) {
  test_support::ChildOptions options;
  options.env = {{"TESTRUN_UNSTABLE", "1"}};
  options.output = output;
  return options;
}

TEST(OutputFailures, AReaderThatWentAwayIsAnIoErrorInEveryFormat) {
  const std::string broken_pipe = listing_error(test_support::broken_pipe_error());
  ASSERT_NE(broken_pipe.find("kind: BrokenPipe"), std::string::npos) << broken_pipe;
  for (const std::string format : {"pretty", "terse", "json", "junit"}) {
    for (const bool list : {false, true}) {
      std::vector<std::string> args{"-Z", "unstable-options", "--format", format};
      if (list) args.emplace_back("--list");
      SCOPED_TRACE(format + (list ? " listing" : " run"));
      const auto result = test_support::run(EXE, args, unstable(test_support::ChildOutput::BrokenPipe));
      EXPECT_FALSE(result.signal.has_value()) << "ended by signal " << result.signal.value_or(0);
      EXPECT_TRUE(result.exited_with(101));
      EXPECT_EQ(result.err, broken_pipe);
    }
  }
}

// In a consumer's executable a reader that stops early (`my_tests --list | head`, a pager
// quit) ends the listing or the help quietly, as command-line tools do. A run is another
// matter: its report and its verdicts never reached anyone, so it keeps its error.
TEST(OutputFailures, AConsumersListingOrHelpEndsQuietlyWhenItsReaderGoesAway) {
  const std::vector<std::vector<std::string>> quiet = {{"--list"}, {"--list", "--format", "json"}, {"--help"}};
  for (const std::vector<std::string>& args : quiet) {
    SCOPED_TRACE(args.back());
    test_support::ChildOptions options;
    options.output = test_support::ChildOutput::BrokenPipe;
    const auto result = test_support::run(REGISTERED_CASES_EXE, args, options);
    EXPECT_FALSE(result.signal.has_value()) << "ended by signal " << result.signal.value_or(0);
    EXPECT_TRUE(result.exited_with(0)) << result.err;
    EXPECT_EQ(result.err, "");
  }
  test_support::ChildOptions run_options;
  run_options.output = test_support::ChildOutput::BrokenPipe;
  const auto run = test_support::run(REGISTERED_CASES_EXE, {}, run_options);
  EXPECT_TRUE(run.exited_with(101));
  EXPECT_EQ(run.err, listing_error(test_support::broken_pipe_error()));
}

TEST(OutputFailures, HelpThatCannotBeWrittenFails) {
  test_support::ChildOptions failing;
#ifdef _WIN32
  // No device is always full here: a reader that went away is the write failure instead.
  failing.output = test_support::ChildOutput::BrokenPipe;
  const std::string expected = listing_error(test_support::broken_pipe_error());
#else
  failing.stdout_path = "/dev/full";
  const std::string expected =
      listing_error("Os { code: 28, kind: StorageFull, message: \"No space left on device\" }");
#endif
  const auto unwritable = test_support::run(EXE, {"--help"}, failing);
  EXPECT_TRUE(unwritable.exited_with(101));
  EXPECT_EQ(unwritable.err, expected);

  test_support::ChildOptions closed;
  closed.output = test_support::ChildOutput::Closed;
  const auto to_closed = test_support::run(EXE, {"--help"}, closed);
  EXPECT_TRUE(to_closed.exited_with(101));
  const std::string closed_error = listing_error(test_support::closed_descriptor_error());
  EXPECT_NE(closed_error.find("kind: Uncategorized"), std::string::npos) << closed_error;
  EXPECT_EQ(to_closed.err, closed_error);
}

TEST(OutputFailures, LogfileWarningThatCannotBeWrittenFailsTheRun) {
  const auto dir = test_support::scratch_dir("warning");
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list ? "listing" : "run");
    std::vector<std::string> args{"--logfile", (dir / "run.log").string()};
    if (list) args.emplace_back("--list");
    test_support::ChildOptions options;
    options.stderr_path = "/dev/full";
    const auto result = test_support::run(EXE, args, options);
    EXPECT_NE(result.out.find(list ? "5 tests, 0 benchmarks" : "test result: ok. 5 passed"), std::string::npos)
        << result.out;
    EXPECT_TRUE(result.exited_with(101)) << "the warning was lost, yet the process succeeded";
  }
}

TEST(OutputFailures, TerminalDescriptionsThatAreNotRegularFilesArePassedOver) {
  const auto dir = test_support::scratch_dir("fifo-terminfo");
#ifdef _WIN32
  // No FIFO can stand in a folder here, but a reserved name is a device in every folder.
  const std::string special = "nul";
  std::filesystem::create_directories(dir / "n");
#else
  const std::string special = "fifoterm";
  std::filesystem::create_directories(dir / "f");
  ASSERT_TRUE(testrun::platform::make_fifo((dir / "f" / "fifoterm").string()));
#endif
  std::filesystem::create_directories(dir / "d" / "dirterm");
  for (const std::string& term : {special, std::string("dirterm")}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--color", "never"}, {"--color", "always"}, {"-Z", "unstable-options", "--format", "json"}}) {
      SCOPED_TRACE(term + " " + args.back());
      test_support::ChildOptions options;
      options.env = {{"TESTRUN_UNSTABLE", "1"},         {"TERM", term},
                     {"TERMINFO", dir.string()},        {"TERMINFO_DIRS", (dir / "none").string()},
                     {"HOME", (dir / "none").string()}, {"MSYSCON", std::nullopt}};
      options.timeout = std::chrono::seconds(20);
      const auto result = test_support::run(EXE, args, options);
      EXPECT_FALSE(result.timed_out) << "the run blocked on the description";
      EXPECT_TRUE(result.exited_with(0)) << result.err;
      // Console attributes, which never write escapes into a pipe.
      EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << result.out;
    }
  }
}

}  // namespace
