// The real dashboard_projection_tests executable, run as a child process: exact standard
// output, standard error and exit status for the command lines and environments a developer
// or a build job uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/not_unicode.hpp"
#include "test_support/os_errors.hpp"
#include "testrun/platform/files.hpp"

namespace {

// The build supplies DASHBOARD_TESTS_EXE as the path of the program under test. The help test
// expects this same text back in the usage line, so the path is passed on exactly as given.
const std::string EXE = DASHBOARD_TESTS_EXE;

// N1 to N5 stand in registry order, which the one-thread tests expect in the output. They are also
// in ascending alphabetical order, and the parallel test depends on that when it compares sorted
// lines.
const std::string N1 = "dashboard_projection_maps_snapshot_fields";
const std::string N2 = "dashboard_projection_tests_flags_partial_payloads_as_missing";
const std::string N3 = "dashboard_projection_tests_missing_note_uses_missing_note_state";
const std::string N4 = "project_snapshot_constructs_shopify_customer_url_from_id_and_slug";
const std::string N5 = "project_snapshot_returns_none_urls_when_ids_absent";

test_support::ChildResult run(const std::vector<std::string>& args, const test_support::ChildOptions& options = {}) {
  return test_support::run(EXE, args, options);
}

// Builds options that change nothing but the environment. The list is taken by value so that it
// can be moved into place.
test_support::ChildOptions with_env(std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  test_support::ChildOptions options;
  options.env = std::move(env);
  return options;
}

// The tests that pass `-Z unstable-options` use this environment, apart from the last shuffle run,
// which sets its own.
test_support::ChildOptions unstable() { return with_env({{"TESTRUN_UNSTABLE", "1"}}); }

// Expected result lines in the order given, so callers state the order they want; an empty list
// gives an empty string.
std::string ok_lines(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += "test " + name + " ... ok\n";
  return text;
}

// The text keeps a literal {T} where the duration goes, so it matches only output that went
// through mask_times_and_ids. The leading newline makes the blank line after the results, and the
// final pair of newlines leaves one blank line at the end.
std::string summary(const std::string& word, int passed, int failed, int ignored, int filtered_out) {
  return "\ntest result: " + word + ". " + std::to_string(passed) + " passed; " + std::to_string(failed) + " failed; " +
         std::to_string(ignored) + " ignored; 0 measured; " + std::to_string(filtered_out) +
         " filtered out; finished in {T}s\n\n";
}

// The seed text goes between the count and the newline and must bring its own leading space, as in
// " (shuffle seed: 42)". Just a count of 1 takes the singular, so an empty selection reads
// "running 0 tests".
std::string run_header(std::size_t count, const std::string& seed = {}) {
  return "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests") + seed + "\n";
}

// Blank lines are kept as empty strings, but the final newline does not add another entry: "a\n\n"
// gives two lines, "a" and an empty one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Creates the scratch folder but not the named entry. A file left by an earlier run may still be
// there, so tests must not expect a fresh one.
std::filesystem::path scratch_file(const std::string& name) {
  const auto dir = std::filesystem::path(PROJECT_BINARY_DIR) / "e2e_scratch";
  std::filesystem::create_directories(dir);
  return dir / name;
}

// Binary mode keeps line endings as they are on disk, so a stray carriage return would show up in
// a comparison. A file that cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DashboardRun, SequentialRunReportsEveryTestInRegistryOrder) {
  // With one thread the completion order is the registry order, which allows one exact comparison
  // of the whole output.
  const auto result = run({"--test-threads", "1"});
  EXPECT_EQ(test_support::mask_times_and_ids(result.out),
            run_header(5) + ok_lines({N1, N2, N3, N4, N5}) + summary("ok", 5, 0, 0, 0));
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.exited_with(0));
}

TEST(DashboardRun, ParallelRunsReportEachTestOnceInCompletionOrder) {
  // The empty optional stands for a run without the flag, which leaves the thread count to the
  // runner; the second round asks for two threads.
  for (const auto& threads : {std::optional<std::string>(), std::optional<std::string>("2")}) {
    std::vector<std::string> args;
    if (threads) args = {"--test-threads", *threads};
    const auto result = run(args);
    std::vector<std::string> lines = lines_of(test_support::mask_times_and_ids(result.out));
    // Ten lines: a blank, the header, five results, a blank, the summary and a closing blank. This
    // has to be an ASSERT because the fixed indexes below would otherwise read past the end of a
    // shorter vector.
    ASSERT_EQ(lines.size(), 10u) << result.out;
    EXPECT_EQ(lines[1], "running 5 tests");
    std::vector<std::string> results(lines.begin() + 2, lines.begin() + 7);
    // Completion order varies between runs, so the five result lines (indexes 2 to 6) are sorted
    // first. The expected list needs no sorting because N1 to N5 are already ascending.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, lines_of(ok_lines({N1, N2, N3, N4, N5})));
    EXPECT_EQ(lines[8], "test result: ok. 5 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in {T}s");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.exited_with(0));
  }
}

// Each case runs twice with the same arguments, once as a run and once with --list, so a filter
// that behaved differently in the two modes would fail here.
TEST(DashboardRun, SelectionPicksTheSameCasesForRunsAndListings) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> selected;
  };
  // Filters are case-sensitive substrings and several of them form a union: "maps" finds N1 and
  // "urls" finds N5, while N4 has just "url_". Skips are applied on top: "dashboard" matches N1 to
  // N3, then skipping "tests" removes N2 and N3. With --exact, both filters and skips must equal
  // the full name. No case is marked ignored, so --ignored selects nothing.
  const std::vector<Case> cases = {
      {{"missing"}, {N2, N3}},
      {{"maps", "urls"}, {N1, N5}},
      {{"--exact", N1}, {N1}},
      {{"--exact", "dashboard_projection_maps"}, {}},
      {{"dashboard", "--skip", "tests"}, {N1}},
      {{"--exact", "--skip", "dashboard"}, {N1, N2, N3, N4, N5}},  // no name equals "dashboard"
      {{"Dashboard"}, {}},
      {{""}, {N1, N2, N3, N4, N5}},
      {{"--skip", ""}, {}},
      {{"--ignored"}, {}},
      {{"--include-ignored"}, {N1, N2, N3, N4, N5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    // The thread option goes in front so that the case's own arguments stay together and
    // unchanged; one thread keeps the result lines in registry order.
    args.insert(args.begin(), {"--test-threads", "1"});
    const auto result = run(args);
    // What is not selected is reported as filtered out: "missing" selects two cases, so 5 - 2 = 3.
    // Selecting nothing is still an "ok" run with exit status 0.
    const int filtered = 5 - static_cast<int>(c.selected.size());
    EXPECT_EQ(test_support::mask_times_and_ids(result.out),
              run_header(c.selected.size()) + ok_lines(c.selected) +
                  summary("ok", static_cast<int>(c.selected.size()), 0, 0, filtered));
    EXPECT_TRUE(result.exited_with(0));

    args.push_back("--list");
    const auto listing = run(args);
    std::string expected;
    for (const auto& name : c.selected) expected += name + ": test\n";
    // The blank line separates names from the count, so a listing without names starts directly
    // with "0 tests, 0 benchmarks".
    if (!c.selected.empty()) expected += "\n";
    expected += std::to_string(c.selected.size()) + (c.selected.size() == 1 ? " test" : " tests") + ", 0 benchmarks\n";
    EXPECT_EQ(listing.out, expected);
    EXPECT_TRUE(listing.exited_with(0));
  }
}

TEST(DashboardRun, ListingInEveryFormat) {
  const std::string names = N1 + ": test\n" + N2 + ": test\n" + N3 + ": test\n" + N4 + ": test\n" + N5 + ": test\n";
  const auto pretty = run({"--list"});
  EXPECT_EQ(pretty.out, names + "\n5 tests, 0 benchmarks\n");
  EXPECT_EQ(pretty.err, "");
  EXPECT_TRUE(pretty.exited_with(0));

  // The terse listing leaves out the blank line and the count, so its output holds nothing but
  // names.
  const auto terse = run({"--list", "-q"});
  EXPECT_EQ(terse.out, names);
  EXPECT_TRUE(terse.exited_with(0));

  // Listing has no JUnit form of its own: the expected text is the same as for the pretty format.
  const auto junit = run({"--list", "-Z", "unstable-options", "--format", "junit"}, unstable());
  EXPECT_EQ(junit.out, names + "\n5 tests, 0 benchmarks\n");
  EXPECT_TRUE(junit.exited_with(0));

  const auto json = run({"--list", "-Z", "unstable-options", "--format", "json", "urls"}, unstable());
  // The four backslashes in the source are two in the output, which a JSON reader turns into one.
  // The filter "urls" leaves N5, so both "tests" and "total" are 1.
  EXPECT_EQ(json.out,
            "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
            "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"" +
                N5 +
                "\", \"ignore\": false, \"ignore_message\": \"\", \"source_path\": "
                "\"crates\\\\app\\\\tests\\\\dashboard_projection_tests\", \"start_line\": 140, \"start_col\": 4, "
                "\"end_line\": 140, \"end_col\": 54 }\n"
                "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 0, \"total\": 1, "
                "\"ignored\": 0 }\n");
  EXPECT_TRUE(json.exited_with(0));
}

TEST(DashboardRun, TerseFormat) {
  const auto result = run({"-q", "--test-threads", "1"});
  // Each passing test prints one dot and no newline. The newline that opens the summary therefore
  // just ends the row of dots, and no blank line appears as it does in the pretty format.
  EXPECT_EQ(test_support::mask_times_and_ids(result.out), run_header(5) + "....." + summary("ok", 5, 0, 0, 0));
  EXPECT_TRUE(result.exited_with(0));
}

TEST(DashboardRun, ShowOutputListsSuccesses) {
  const auto result = run({"--show-output", "--test-threads", "1", "maps", "urls"});
  // The heading appears twice: the first has nothing under it, the second lists the names with
  // four spaces of indent. Two of the five cases are selected, so three are filtered out.
  EXPECT_EQ(test_support::mask_times_and_ids(result.out), run_header(2) + ok_lines({N1, N5}) +
                                                              "\nsuccesses:\n\nsuccesses:\n    " + N1 + "\n    " + N5 +
                                                              "\n" + summary("ok", 2, 0, 0, 3));
}

// Pins the exact order for each seed. A change to the random generator or to the way it is applied
// breaks these lists, and with them a user's ability to repeat an order from a printed seed.
TEST(DashboardRun, ShuffleSeedsGiveTheirOrders) {
  struct Case {
    std::string seed;
    std::vector<std::string> order;
  };
  for (const auto& c :
       {Case{"0", {N4, N3, N5, N1, N2}}, Case{"1", {N1, N2, N5, N3, N4}}, Case{"42", {N3, N5, N2, N4, N1}}}) {
    SCOPED_TRACE(c.seed);
    // One thread is needed here, because with more the printed order would be completion order
    // instead of shuffled order.
    const auto result = run({"-Z", "unstable-options", "--shuffle-seed", c.seed, "--test-threads", "1"}, unstable());
    EXPECT_EQ(test_support::mask_times_and_ids(result.out),
              run_header(5, " (shuffle seed: " + c.seed + ")") + ok_lines(c.order) + summary("ok", 5, 0, 0, 0));
    EXPECT_TRUE(result.exited_with(0));
  }
  // The seed comes from the environment and no shuffle option is given. Header and order must
  // match those of `--shuffle-seed 42` above.
  const auto from_env = run({"-Z", "unstable-options", "--test-threads", "1"},
                            with_env({{"TESTRUN_UNSTABLE", ""}, {"TESTRUN_SHUFFLE_SEED", "42"}}));
  EXPECT_EQ(test_support::mask_times_and_ids(from_env.out),
            run_header(5, " (shuffle seed: 42)") + ok_lines({N3, N5, N2, N4, N1}) + summary("ok", 5, 0, 0, 0));
}

// With --bench alone the tests are listed as ignored, not filtered out, and the run still
// succeeds. Adding --test makes them run again.
TEST(DashboardRun, BenchModeReportsTestsIgnored) {
  const auto result = run({"--bench", "--test-threads", "1"});
  std::string lines;
  for (const auto& name : {N1, N2, N3, N4, N5}) lines += "test " + name + " ... ignored\n";
  EXPECT_EQ(test_support::mask_times_and_ids(result.out), run_header(5) + lines + summary("ok", 0, 0, 5, 0));
  EXPECT_TRUE(result.exited_with(0));

  const auto with_tests = run({"--bench", "--test", "--test-threads", "1", "urls"});
  EXPECT_EQ(test_support::mask_times_and_ids(with_tests.out),
            run_header(1) + ok_lines({N5}) + summary("ok", 1, 0, 0, 4));
}

TEST(DashboardRun, ReportTimeAddsExecutionTimes) {
  // The time follows "ok" in angle brackets and is masked to {T}, so the test checks its place and
  // not its value.
  const auto result = run({"-Z", "unstable-options", "--report-time", "--test-threads", "1", "urls"}, unstable());
  EXPECT_EQ(test_support::mask_times_and_ids(result.out),
            run_header(1) + "test " + N5 + " ... ok <{T}s>\n" + summary("ok", 1, 0, 0, 4));
  EXPECT_TRUE(result.exited_with(0));
  // For a passing test --ensure-time prints the same line as --report-time; exit status 0 shows
  // that the time check did not turn the pass into a failure.
  const auto ensured = run({"-Z", "unstable-options", "--ensure-time", "--test-threads", "1", "urls"}, unstable());
  EXPECT_EQ(test_support::mask_times_and_ids(ensured.out),
            run_header(1) + "test " + N5 + " ... ok <{T}s>\n" + summary("ok", 1, 0, 0, 4));
  EXPECT_TRUE(ensured.exited_with(0));
}

TEST(DashboardRun, FailFastWithPassingTestsRunsEverything) {
  const auto result = run({"-Z", "unstable-options", "--fail-fast", "--test-threads", "1"}, unstable());
  EXPECT_EQ(test_support::mask_times_and_ids(result.out),
            run_header(5) + ok_lines({N1, N2, N3, N4, N5}) + summary("ok", 5, 0, 0, 0));
  EXPECT_TRUE(result.exited_with(0));
}

TEST(DashboardRun, LogFileGetsOneLinePerTest) {
  const auto log = scratch_file("run.log");
  // The temporary stream is closed at the end of this statement, so the old text is on disk before
  // the child starts. Without it the test could not tell replacing the file from appending to it.
  std::ofstream(log) << "old content that must go\n";
  const auto result = run({"--logfile", log.string(), "--test-threads", "1"});
  // The warning ends without a newline, so anything written to standard error after it continues
  // on the same line.
  EXPECT_EQ(result.err, "warning: `--logfile` is deprecated");
  EXPECT_TRUE(result.exited_with(0));
  EXPECT_EQ(read_file(log), "ok " + N1 + "\nok " + N2 + "\nok " + N3 + "\nok " + N4 + "\nok " + N5 + "\n");

  // A listing replaces the log of the run before it and writes "test" before each name where a run
  // writes the result.
  const auto listing = run({"--logfile", log.string(), "--list", "missing"});
  EXPECT_TRUE(listing.exited_with(0));
  EXPECT_EQ(read_file(log), "test " + N2 + "\ntest " + N3 + "\n");
}

TEST(DashboardRun, LogFileThatCannotBeCreatedStopsBeforeAnyOutput) {
  // The helper creates its own folder but not "no-such-folder", so opening the log fails for want
  // of a parent directory.
  const auto log = scratch_file("no-such-folder") / "run.log";
  const std::string not_found = test_support::create_file_error(log);
  // Checks the expected text itself first, so the comparison below cannot pass on some other kind
  // of error.
  EXPECT_NE(not_found.find("kind: NotFound"), std::string::npos) << not_found;
  for (const bool list : {false, true}) {
    std::vector<std::string> args = {"--logfile", testrun::platform::utf8_of(log)};
    if (list) args.push_back("--list");
    const auto result = run(args);
    EXPECT_EQ(result.out, "");
    // The two messages run together because the warning has no newline. The wording "when listing
    // tests" is the same for a run and for a listing.
    EXPECT_EQ(result.err,
              "warning: `--logfile` is deprecated"
              "error: io error when listing tests: " +
                  not_found + "\n");
    EXPECT_TRUE(result.exited_with(101));
  }
}

TEST(DashboardRun, RejectedCommandLineWritesOnlyTheError) {
  const auto result = run({"--bogus"});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "error: Unrecognized option: 'bogus'\n");
  EXPECT_TRUE(result.exited_with(101));
}

TEST(DashboardRun, HelpEndsWithSuccess) {
  const auto result = run({"--help"});
  // Calling rfind with position 0 tests for a prefix without searching further. The list of
  // options after the heading is left open, so adding an option does not break this test.
  EXPECT_EQ(result.out.rfind("Usage: " + EXE + " [OPTIONS] [FILTERS...]\n\nOptions:\n", 0), 0u) << result.out;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(result.exited_with(0));
}

TEST(DashboardRun, MalformedThreadCountPanicsOnTheMainThreadOnlyWhenRunning) {
  // "x" is not a number at all, while "0" is one but is not positive; both must give the same
  // report.
  for (const std::string value : {"x", "0"}) {
    const auto result = run({}, with_env({{"TESTRUN_THREADS", value}}));
    EXPECT_EQ(result.out, "");
    // The thread id and source position vary, so they are matched as patterns. The value is put
    // into the expression unescaped, so a new one must not contain regex metacharacters.
    // regex_match has to cover the whole of standard error, which rules out extra text.
    const std::regex report(
        "\nthread 'main' \\([0-9]+\\) panicked at [^\n]+:[0-9]+:[0-9]+:\n"
        "TESTRUN_THREADS is `" +
        value +
        "`, should be a positive integer.\n"
        "note: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n");
    EXPECT_TRUE(std::regex_match(result.err, report)) << result.err;
    EXPECT_TRUE(result.exited_with(101));

    // A listing starts no tests, so the same bad value must neither stop it nor produce a message.
    const auto listing = run({"--list"}, with_env({{"TESTRUN_THREADS", value}}));
    EXPECT_TRUE(listing.exited_with(0));
    EXPECT_EQ(listing.err, "");
  }
}

TEST(DashboardRun, ArgumentThatIsNotUnicodePanics) {
  // On Windows the argument reaches the child as an unpaired surrogate.
  const auto result = run({test_support::NOT_UNICODE});
  EXPECT_EQ(result.out, "");
  // The thread id after the parenthesis differs from run to run, so the report is checked by its
  // start and by the message in it.
  EXPECT_EQ(result.err.rfind("\nthread 'main' (", 0), 0u) << result.err;
  EXPECT_NE(result.err.find("process argument 1 is not valid Unicode"), std::string::npos) << result.err;
  EXPECT_TRUE(result.exited_with(101));
}

#ifdef _WIN32
// Windows hands a program its command line as UTF-16: characters beyond ASCII, in the
// program's own path and in its arguments (surrogate pairs too), must reach it intact.
TEST(DashboardRun, ArgumentsBeyondAsciiArriveIntact) {
  const auto scratch = scratch_file("beyond-ascii");
  const auto dir = scratch / std::filesystem::path(u8"pr\u00fcfung-\u00e9");
  std::filesystem::create_directories(dir);
  const auto copy = dir / std::filesystem::path(u8"t\u00ebst-\U0001F600.exe");
  // Overwriting lets the test run again after an earlier one stopped before its cleanup.
  std::filesystem::copy_file(EXE, copy, std::filesystem::copy_options::overwrite_existing);
  // The same UTF-8 text starts the program and is expected back in its usage line, so a character
  // lost in either direction makes the check fail.
  const std::string program = testrun::platform::utf8_of(copy);

  const auto help = test_support::run(program, {"--help"});
  EXPECT_EQ(help.out.rfind("Usage: " + program + " [OPTIONS] [FILTERS...]\n", 0), 0u) << help.out;
  EXPECT_TRUE(help.exited_with(0));

  const auto rejected = test_support::run(program, {"--b\u00f6gus-\U0001F600"});
  EXPECT_EQ(rejected.err, "error: Unrecognized option: 'b\u00f6gus-\U0001F600'\n");
  EXPECT_TRUE(rejected.exited_with(101));
  std::error_code ignored;
  // The overload with an error code does not throw, so a copy that cannot be deleted yet does not
  // fail the test.
  std::filesystem::remove_all(scratch, ignored);
}
#endif

TEST(DashboardRun, WriteErrorOnStandardOutputIsReported) {
  for (const bool list : {false, true}) {
    test_support::ChildOptions options;
#ifdef _WIN32
    // No device is always full here: a reader that went away is the write failure instead.
    options.output = test_support::ChildOutput::BrokenPipe;
    const std::string os_error = test_support::broken_pipe_error();
#else
    // On Linux this device opens normally but fails each write with error 28, so the error arises
    // while writing and not while opening.
    options.stdout_path = "/dev/full";
    const std::string os_error = "Os { code: 28, kind: StorageFull, message: \"No space left on device\" }";
#endif
    const auto result = run(list ? std::vector<std::string>{"--list"} : std::vector<std::string>{}, options);
    // A failed write gives the same message and status 101 whether the program was running tests
    // or listing them.
    EXPECT_EQ(result.err, "error: io error when listing tests: " + os_error + "\n");
    EXPECT_TRUE(result.exited_with(101));
  }
}

}  // namespace
