// The run driver with a recording sink: event order, the parallel warning, fail-fast, I/O
// errors and the tally.
#include "testrun/core/driver.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "test_support/files.hpp"
#include "testrun/checks/capture.hpp"
#include "testrun/core/bench.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/platform/output_file.hpp"

#include "testrun/panic.hpp"

namespace testrun::core {
namespace {

using namespace std::chrono_literals;

// Records every event as a short text; can fail the n-th event with an I/O error.
class RecordingSink final : public reports::ReportSink {
public:
  // One text per call that goes through note(), in call order; report_merged_times leaves no trace
  // here.
  std::vector<std::string> events;
  // Counts from 1: with the value 3, the third event is still recorded and then answered with the
  // I/O error.
  std::optional<std::size_t> fail_at;
  model::RunTally last_tally_seen;

  platform::IoStatus begin_discovery() override { return note("begin_discovery"); }
  platform::IoStatus report_discovered(const model::TestCase& test, std::string_view) override {
    return note("discovered " + test.name);
  }
  platform::IoStatus end_discovery(const reports::DiscoveryCounts&) override { return note("end_discovery"); }
  platform::IoStatus begin_run(std::uint64_t count, std::optional<std::uint64_t> seed) override {
    return note("begin_run " + std::to_string(count) + (seed ? " seed " + std::to_string(*seed) : ""));
  }
  platform::IoStatus report_start(const model::TestCase& test) override { return note("start " + test.name); }
  platform::IoStatus report_timeout(const model::TestCase& test) override { return note("timeout " + test.name); }
  platform::IoStatus report_result(const model::CompletedTest& completed, const model::RunTally&) override {
    return note("result " + completed.test.name + " " + verdict_name(completed.verdict));
  }
  // The tally is copied only when the event itself succeeds. The returned value is true when the
  // tally holds no failed test, so a run of ignored tests alone also counts as a success.
  platform::Expected<bool, platform::IoError> end_run(const model::RunTally& tally) override {
    if (auto error = note("end_run")) return platform::Unexpected<platform::IoError>(*error);
    passed = tally.passed;
    failed = tally.failed;
    ignored = tally.ignored;
    filtered_out = tally.filtered_out;
    // Copied into strings, so that the tests can read the outputs after the driver's tally is
    // gone.
    for (const auto& failure : tally.failures) failure_outputs.emplace_back(failure.output.view());
    return tally.failed == 0;
  }
  platform::IoStatus report_merged_times(double, double) override { return std::nullopt; }

  // Filled by end_run alone, so they stay zero when a run stops before its summary.
  std::uint64_t passed = 0, failed = 0, ignored = 0, filtered_out = 0;
  std::vector<std::string> failure_outputs;

private:
  static std::string verdict_name(const model::TestVerdict& verdict) {
    // The order must match the alternatives of TestVerdict, because index() picks the entry. An
    // alternative that is added or moved there needs the same change here, or the events would
    // carry wrong names.
    static const char* names[] = {"Passed", "Failed", "FailedWithMessage", "Ignored", "Measured", "TimedOut"};
    return names[verdict.index()];
  }
  platform::IoStatus note(std::string event) {
    events.push_back(std::move(event));
    // The size is compared after the push, so exactly one event fails and later ones would succeed
    // again.
    if (fail_at && events.size() == *fail_at) return platform::IoError{std::make_error_code(std::errc::io_error), {}};
    return std::nullopt;
  }
};

// The default body returns an empty optional, which makes the test pass; a returned text would
// count as a failure. No source path is set, so messages about these tests name no position.
model::TestCase make_test(
    std::string name, model::TestFn body = [] { return std::optional<std::string>(); }) {
  model::TestCase test;
  test.name = std::move(name);
  test.body = model::PlainTest{std::move(body)};
  return test;
}

model::TestFn sleeping(std::chrono::milliseconds duration) {
  return [duration] {
    std::this_thread::sleep_for(duration);
    return std::optional<std::string>();
  };
}

model::TestFn failing() {
  return [] {
    testrun::panic("boom");
    // Not reached after the panic; it gives the lambda the return type that TestFn needs.
    return std::optional<std::string>();
  };
}

model::RunSettings with_threads(std::size_t threads) {
  model::RunSettings settings;
  settings.test_threads = threads;
  return settings;
}

class DriverTest : public ::testing::Test {
protected:
  // Failing tests write panic reports; keep them in a buffer of this thread and of the
  // workers (which capture by default).
  void SetUp() override {
    checks::install_capture_streams();
    previous_ = checks::set_output_capture(std::make_shared<checks::CaptureBuffer>());
  }
  void TearDown() override { checks::set_output_capture(previous_); }

private:
  // The capture that was in place before the test. TearDown puts it back, so that later output
  // does not land in this test's buffer.
  std::shared_ptr<checks::CaptureBuffer> previous_;
};

// With one thread, each result is reported before the next test starts, so starts and results must
// strictly alternate.
TEST_F(DriverTest, SequentialRunReportsEachTestInOrder) {
  RecordingSink sink;
  const auto result = run_console(with_threads(1), {make_test("a"), make_test("b"), make_test("c")}, sink, {});
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"begin_run 3", "start a", "result a Passed", "start b",
                                                   "result b Passed", "start c", "result c Passed", "end_run"}));
  EXPECT_EQ(sink.passed, 3u);
}

// Both tests start before a result is reported. The 200 ms sleep lets "fast" finish first, so its
// result comes ahead of the one for "slow", although "slow" was started earlier.
TEST_F(DriverTest, ParallelRunReportsInCompletionOrder) {
  RecordingSink sink;
  const auto result = run_console(with_threads(2), {make_test("slow", sleeping(200ms)), make_test("fast")}, sink, {});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(sink.events, (std::vector<std::string>{"begin_run 2", "start slow", "start fast", "result fast Passed",
                                                   "result slow Passed", "end_run"}));
}

TEST_F(DriverTest, ParallelRunWarnsOnceForATestPastTheLimit) {
  RecordingSink sink;
  DriverOptions options;
  // Lies between the two sleeps: "fast" is done after about 10 ms and gets no warning, while
  // "slow" passes 100 ms and runs on to 400 ms. In that remaining time the warning must not be
  // repeated.
  options.warning_limit = 100ms;
  const auto result = run_console(
      with_threads(2), {make_test("slow", sleeping(400ms)), make_test("fast", sleeping(10ms))}, sink, options);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(sink.events, (std::vector<std::string>{"begin_run 2", "start slow", "start fast", "result fast Passed",
                                                   "timeout slow", "result slow Passed", "end_run"}));
}

TEST_F(DriverTest, WarningDeadlinesFollowTheInjectedClock) {
  // A clock that jumps a minute per reading: every deadline has passed by the next look.
  auto ticks = std::make_shared<std::atomic<int>>(0);
  DriverOptions options;
  // The first reading gives minute 0, the second minute 1, and so on, whatever the real time is.
  // The shared pointer keeps the counter alive inside the function object and lets copies of it
  // continue the same count; the counter is atomic, so readings from several threads would still
  // differ.
  options.now = [ticks] { return std::chrono::steady_clock::time_point(std::chrono::minutes(ticks->fetch_add(1))); };
  RecordingSink sink;
  const auto result = run_console(with_threads(2), {make_test("slow", sleeping(100ms))}, sink, options);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"begin_run 1", "start slow", "timeout slow", "result slow Passed", "end_run"}));
}

// The test sleeps 50 ms against a limit of 1 ms, yet no timeout event may appear when only one
// thread is used.
TEST_F(DriverTest, SequentialRunNeverWarns) {
  RecordingSink sink;
  DriverOptions options;
  options.warning_limit = 1ms;
  ASSERT_TRUE(run_console(with_threads(1), {make_test("slow", sleeping(50ms))}, sink, options).has_value());
  EXPECT_EQ(sink.events, (std::vector<std::string>{"begin_run 1", "start slow", "result slow Passed", "end_run"}));
}

// The run announces all four tests but never starts "c" and "d". Unlike after a sink error,
// end_run still comes, so the summary shows the one pass and the one failure.
TEST_F(DriverTest, FailFastStopsAfterTheFirstFailure) {
  RecordingSink sink;
  model::RunSettings settings = with_threads(1);
  settings.fail_fast = true;
  const auto result =
      run_console(settings, {make_test("a"), make_test("b", failing()), make_test("c"), make_test("d")}, sink, {});
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(*result);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"begin_run 4", "start a", "result a Passed", "start b",
                                                   "result b Failed", "end_run"}));
  EXPECT_EQ(sink.passed, 1u);
  EXPECT_EQ(sink.failed, 1u);
}

TEST_F(DriverTest, FailedWithMessageAppendsTheNoteToTheOutput) {
  RecordingSink sink;
  model::TestCase test = make_test("no_panic");
  // The body returns normally although a panic is expected, which leads to FailedWithMessage. The
  // body prints nothing, so the note is the whole output of the failure.
  test.panic_expectation = model::MustPanic{};
  const auto result = run_console(with_threads(1), {test}, sink, {});
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(*result);
  EXPECT_EQ(sink.failure_outputs, std::vector<std::string>{"note: test did not panic as expected"});
}

// The sink's error must come back as the result of the run, with no end_run and without the third
// test ever running. Both the one-thread and the two-thread way through the driver are held to
// this.
TEST_F(DriverTest, SinkErrorStopsTheRunWithoutASummary) {
  for (const std::size_t threads : {1u, 2u}) {
    RecordingSink sink;
    sink.fail_at = 3;  // the first result
    // Set through a reference by the body of "c", so even a run of "c" that left no event in the
    // sink would show here.
    bool third_ran = false;
    const auto result = run_console(with_threads(threads),
                                    {make_test("a"), make_test("b", sleeping(50ms)),
                                     make_test("c",
                                               [&] {
                                                 third_ran = true;
                                                 return std::optional<std::string>();
                                               })},
                                    sink, {});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, std::make_error_code(std::errc::io_error));
    EXPECT_EQ(std::count(sink.events.begin(), sink.events.end(), "end_run"), 0);
    EXPECT_FALSE(third_ran);
  }
}

TEST_F(DriverTest, LogFileThatCannotBeCreatedStopsBeforeAnyEvent) {
  RecordingSink sink;
  model::RunSettings settings = with_threads(1);
  // The directory "missing" is never created, so opening the log file below it has to fail.
  settings.log_file = test_support::scratch_dir("driver") / "missing" / "run.log";
  const auto result = run_console(settings, {make_test("a")}, sink, {});
  ASSERT_FALSE(result.has_value());
  // The system's own "not found" for that path, whose code differs between systems.
  const auto expected = platform::OutputFile::create(platform::utf8_of(*settings.log_file));
  ASSERT_FALSE(expected.has_value());
  EXPECT_EQ(result.error().code, expected.error().code);
  EXPECT_NE(result.error().describe().find("NotFound"), std::string::npos) << result.error().describe();
  EXPECT_TRUE(sink.events.empty());
}

// Neither name contains "zzz", so the run is empty. The sink still gets begin_run with 0 and
// end_run, the run counts as successful because nothing failed, and both tests are tallied as
// filtered out.
TEST_F(DriverTest, NothingSelectedStillEndsTheRun) {
  RecordingSink sink;
  model::RunSettings settings = with_threads(2);
  settings.filters = {"zzz"};
  const auto result = run_console(settings, {make_test("a"), make_test("b")}, sink, {});
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(*result);
  EXPECT_EQ(sink.events, (std::vector<std::string>{"begin_run 0", "end_run"}));
  EXPECT_EQ(sink.filtered_out, 2u);
}

TEST_F(DriverTest, BenchmarksRunAfterTestsOneAtATime) {
  RecordingSink sink;
  model::RunSettings settings = with_threads(2);
  settings.run_benchmarks = true;
  // The plain test is not dropped by this: it still gets its start event and is then reported as
  // Ignored.
  settings.run_tests = false;
  model::TestCase bench;
  bench.name = "bench_sum";
  bench.body = model::Benchmark{[](Bencher& b) {
    b.iter([] {
      // volatile makes the compiler keep the reads and writes, so that there is work left to
      // measure.
      volatile int x = 0;
      x = x + 1;
    });
  }};
  // The benchmark is passed first but has to be reported last, after the result of the plain test.
  const auto result = run_console(settings, {bench, make_test("plain")}, sink, {});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(sink.events, (std::vector<std::string>{"begin_run 2", "start plain", "result plain Ignored",
                                                   "start bench_sum", "result bench_sum Measured", "end_run"}));
}

// Only benchmarks count towards the width: the longer plain name is passed over, and a list
// without benchmarks gives 0. The width is in characters, so the two bytes of the é add one column
// and not two.
TEST(NameColumnWidth, LongestBenchmarkNameInCharacters) {
  model::TestCase bench;
  bench.name = "b\xC3\xA9nch";  // 5 characters, 6 bytes
  bench.body = model::Benchmark{};
  EXPECT_EQ(name_column_width(std::vector<model::TestCase>{make_test("a_much_longer_plain_test"), bench}), 5u);
  EXPECT_EQ(name_column_width(std::vector<model::TestCase>{make_test("plain")}), 0u);
}

}  // namespace
}  // namespace testrun::core
