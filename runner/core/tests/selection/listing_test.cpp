/*
 * Checks list_cases from two sides: most tests compare the text that reaches a Recording terminal,
 * while one passes a DiscoverySpy as the report sink and compares the calls and counts it
 * receives. The cases come from fake_registry or from short lists built with fake_case, and their
 * bodies count runs so that a test can show that listing executed nothing. The log file tests work
 * in a directory named after the running test and read the file back once list_cases has returned.
 */
#include "testrun/core/internal/listing.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "registry_fixture.hpp"
#include "test_support/env_guard.hpp"
#include "test_support/files.hpp"
#include "test_support/recording_terminal.hpp"
#include "testrun/core/bench.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/platform/output_file.hpp"

namespace testrun::core {
namespace {

using test_support::Recording;
using test_support::recording_terminal;
using testing::fake_case;
using testing::fake_registry;

// Records the discovery calls it receives.
class DiscoverySpy final : public testrun::reports::ReportSink {
public:
  // One string per call, in call order, so a single vector comparison checks the sequence, the
  // kinds and the ignored flags together.
  std::vector<std::string> events;
  // Filled in by end_discovery; until then it holds its defaults.
  testrun::reports::DiscoveryCounts counts;

  testrun::platform::IoStatus begin_discovery() override {
    events.emplace_back("begin");
    return std::nullopt;
  }
  // The flag is read from the case as passed in, after selection may have changed it: an ignored
  // test gives "skipped:test:ignored" under Exclude and "skipped:test" under Include.
  testrun::platform::IoStatus report_discovered(const testrun::model::TestCase& test, std::string_view kind) override {
    events.push_back(test.name + ":" + std::string(kind) + (test.ignore ? ":ignored" : ""));
    return std::nullopt;
  }
  testrun::platform::IoStatus end_discovery(const testrun::reports::DiscoveryCounts& c) override {
    events.emplace_back("end");
    counts = c;
    return std::nullopt;
  }
  // The run calls below leave an event as well as returning an error, so a listing that made one
  // would show it even if it dropped the returned status.
  testrun::platform::IoStatus begin_run(std::uint64_t, std::optional<std::uint64_t>) override { return unexpected(); }
  testrun::platform::IoStatus report_start(const testrun::model::TestCase&) override { return unexpected(); }
  testrun::platform::IoStatus report_timeout(const testrun::model::TestCase&) override { return unexpected(); }
  testrun::platform::IoStatus report_result(const testrun::model::CompletedTest&,
                                            const testrun::model::RunTally&) override {
    return unexpected();
  }
  // Returns an Expected instead of a status, so the error has to be taken out of the optional;
  // unexpected() always fills it, which makes the dereference valid.
  testrun::platform::Expected<bool, testrun::platform::IoError> end_run(const testrun::model::RunTally&) override {
    return testrun::platform::Unexpected(*unexpected());
  }
  testrun::platform::IoStatus report_merged_times(double, double) override { return unexpected(); }

private:
  testrun::platform::IoStatus unexpected() {
    events.emplace_back("run event");
    return testrun::platform::invalid_data("a listing only discovers");
  }
};

using test_support::read_file;

// Must be called from inside a running test, because current_test_info() is null outside one. The
// directory is wiped first so that files left by an earlier run can't satisfy a check; a second
// call in the same test would delete what the first one held.
std::filesystem::path scratch_dir() {
  auto dir = std::filesystem::path(::testing::TempDir()) /
             ("listing_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string all_lines(std::string_view suffix) {
  std::string text;
  for (const auto& name : testing::NAMES) text += name + std::string(suffix);
  return text;
}

// Pretty and Junit give the same text here, while Terse leaves out both the blank line and the
// summary.
TEST(Listing, ExactOutputPerFormat) {
  struct Case {
    testrun::model::ReportFormat format;
    std::string expected;
  };
  const std::string lines = all_lines(": test\n");
  const Case cases[] = {
      {testrun::model::ReportFormat::Pretty, lines + "\n5 tests, 0 benchmarks\n"},
      {testrun::model::ReportFormat::Junit, lines + "\n5 tests, 0 benchmarks\n"},
      {testrun::model::ReportFormat::Terse, lines},
  };
  for (const auto& c : cases) {
    testrun::model::RunSettings settings;
    settings.format = c.format;
    settings.color = testrun::model::ColorChoice::Always;  // listing never colours
    Recording r;
    EXPECT_FALSE(list_cases(settings, fake_registry(), recording_terminal(r)));
    EXPECT_EQ(r.marked, c.expected);
  }

  // With nothing selected the blank separator line goes too, and only the summary remains.
  testrun::model::RunSettings nothing;
  nothing.filters = {"no such test"};
  Recording r;
  EXPECT_FALSE(list_cases(nothing, fake_registry(), recording_terminal(r)));
  EXPECT_EQ(r.text, "0 tests, 0 benchmarks\n");
}

// "maps" matches the first name and "project_snapshot" the last two, so three lines are expected.
// A run with a shuffle seed would reorder its tests; a listing must keep registry order despite
// the seed.
TEST(Listing, SelectsLikeARunButKeepsRegistryOrderAndRunsNothing) {
  testrun::model::RunSettings settings;
  settings.filters = {"project_snapshot", "maps"};
  settings.shuffle = true;
  settings.shuffle_seed = 42;
  settings.run_benchmarks = true;
  // The counter is shared by all tests in the process, so it is reset here, before the call whose
  // effect is checked.
  testing::bodies_run = 0;
  Recording r;
  EXPECT_FALSE(list_cases(settings, fake_registry(), recording_terminal(r)));
  EXPECT_EQ(r.text, testing::NAMES[0] + ": test\n" + testing::NAMES[3] + ": test\n" + testing::NAMES[4] +
                        ": test\n\n3 tests, 0 benchmarks\n");
  EXPECT_EQ(testing::bodies_run, 0);
}

// An ignored test counts as a test and as ignored, so Exclude reports 2 tests, 1 benchmark and 1
// ignored for three cases. Include clears the flag, which brings ignored to 0. Only keeps just the
// marked case, also with its flag cleared, giving 1, 0 and 0.
TEST(Listing, KindsAndCountsAfterSelection) {
  int runs = 0;
  std::vector<testrun::model::TestCase> cases = {fake_case("plain"), fake_case("skipped"), fake_case("bench")};
  cases[1].ignore = true;
  // The body holds a reference to runs, which therefore has to outlive the cases.
  cases[2].body = testrun::model::Benchmark{[&runs](Bencher&) { ++runs; }};

  struct Case {
    testrun::model::IgnoredMode mode;
    std::vector<std::string> events;
    std::uint64_t tests, benchmarks, ignored;
  };
  const Case table[] = {
      {testrun::model::IgnoredMode::Exclude,
       {"begin", "plain:test", "skipped:test:ignored", "bench:benchmark", "end"},
       2,
       1,
       1},
      {testrun::model::IgnoredMode::Include,
       {"begin", "plain:test", "skipped:test", "bench:benchmark", "end"},
       2,
       1,
       0},
      {testrun::model::IgnoredMode::Only, {"begin", "skipped:test", "end"}, 1, 0, 0},
  };
  for (const auto& c : table) {
    testrun::model::RunSettings settings;
    settings.ignored_mode = c.mode;
    DiscoverySpy spy;
    EXPECT_FALSE(list_cases(settings, cases, spy));
    EXPECT_EQ(spy.events, c.events);
    EXPECT_EQ(spy.counts.tests, c.tests);
    EXPECT_EQ(spy.counts.benchmarks, c.benchmarks);
    EXPECT_EQ(spy.counts.ignored, c.ignored);
  }
  EXPECT_EQ(runs, 0);

  // The terminal text does not mark ignored cases: "skipped" is listed as an ordinary test. The
  // summary uses the singular for a count of one, "1 benchmark".
  Recording r;
  EXPECT_FALSE(list_cases(testrun::model::RunSettings{}, cases, recording_terminal(r)));
  EXPECT_EQ(r.text, "plain: test\nskipped: test\nbench: benchmark\n\n2 tests, 1 benchmark\n");
}

TEST(Listing, LogFileIsTruncatedAndGetsALinePerCase) {
  const auto dir = scratch_dir();
  const auto log = dir / "list.log";
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // list_cases opens the file.
  std::ofstream(log) << "old content that must go\n";

  int runs = 0;
  std::vector<testrun::model::TestCase> cases = {fake_case("a"), fake_case("b")};
  cases[1].body = testrun::model::Benchmark{[&runs](Bencher&) { ++runs; }};
  testrun::model::RunSettings settings;
  settings.log_file = log;
  Recording r;
  EXPECT_FALSE(list_cases(settings, cases, recording_terminal(r)));
  // The log puts the kind first, "test a", where the terminal prints "a: test".
  EXPECT_EQ(read_file(log), "test a\nbenchmark b\n");

  // An empty listing still creates (and empties) the file.
  settings.filters = {"none"};
  // Uses the log path again, which now holds two lines, so an empty result proves that the file
  // was truncated and not just left alone.
  EXPECT_FALSE(list_cases(settings, cases, recording_terminal(r)));
  EXPECT_TRUE(std::filesystem::exists(log));
  EXPECT_EQ(read_file(log), "");
}

TEST(Listing, LogFileThatCannotBeCreatedFailsBeforeAnyOutput) {
  testrun::model::RunSettings settings;
  // The "missing" directory is never created, so the file can't be either.
  settings.log_file = scratch_dir() / "missing" / "list.log";
  Recording r;
  const auto error = list_cases(settings, fake_registry(), recording_terminal(r));
  ASSERT_TRUE(error);
  // The system's own "not found" for that path, whose code differs between systems.
  const auto expected = testrun::platform::OutputFile::create(testrun::platform::utf8_of(*settings.log_file));
  ASSERT_FALSE(expected.has_value());
  EXPECT_EQ(error->code, expected.error().code);
  EXPECT_NE(error->describe().find("NotFound"), std::string::npos) << error->describe();
  // No terminal call at all shows that the log file is opened before the first line is written.
  EXPECT_EQ(r.calls, 0U);
}

TEST(Listing, WriteErrorStopsTheListingAtOnce) {
  const auto log = scratch_dir() / "list.log";
  testrun::model::RunSettings settings;
  settings.log_file = log;
  Recording r;
  // Calls count from 0: the first line is write 0 and flush 1, so call 2 is the write of the
  // second line.
  r.fail_from = 2;  // the second listed line (write, flush, write...)
  const auto error = list_cases(settings, fake_registry(), recording_terminal(r));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code.value(), EPIPE);
  // Three calls are 0, 1 and the failing 2; a fourth would mean that the listing went on after the
  // error.
  EXPECT_EQ(r.calls, 3U);
  // The second case is absent from the log because its terminal write had already failed.
  EXPECT_EQ(read_file(log), "test " + testing::NAMES[0] + "\n");
}

TEST(Listing, NeverReadsTheThreadCount) {
  // A malformed thread count stops a run, never a listing.
  test_support::EnvGuard env(test_support::EnvSettings{{"TESTRUN_THREADS", "x"}});
  Recording r;
  EXPECT_FALSE(list_cases(testrun::model::RunSettings{}, fake_registry(), recording_terminal(r)));
  EXPECT_EQ(r.text, all_lines(": test\n") + "\n5 tests, 0 benchmarks\n");
}

}  // namespace
}  // namespace testrun::core
