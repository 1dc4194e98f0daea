// Running one test: verdict rules, worker threads, capture.
#include "testrun/core/internal/verdict_rule.hpp"
#include "testrun/core/internal/worker_spawn.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "testrun/checks/capture.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/checks/panic_report.hpp"
#include "testrun/checks/skip_signal.hpp"
#include "testrun/platform/internal/system_thread_name.hpp"

namespace testrun::core {
namespace {

using namespace std::chrono_literals;

// Gives the test the position src/lib.cpp:12:4, which several expected messages below quote, and
// the Integration category, on which the 1000 ms limit in the timing test rests. Changing either
// here changes those expectations.
model::TestCase make_test(
    std::string name, model::TestFn body = [] { return std::optional<std::string>(); }) {
  model::TestCase test;
  test.name = std::move(name);
  test.source_path = "src/lib.cpp";
  test.start_line = 12;
  test.start_col = 4;
  test.category = model::TestCategory::Integration;
  test.body = model::PlainTest{std::move(body)};
  return test;
}

// Renders a verdict so that a plain string comparison can check it. FailedWithMessage carries its
// message along; the reason inside Ignored is left out, so tests that care about it look at the
// record instead.
std::string verdict_text(const model::TestVerdict& verdict) {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // Each alternative needs its own line in this chain. One that matched none of them would
        // reach the end of the lambda without returning a string.
        if constexpr (std::is_same_v<V, model::Passed>) return "Passed";
        if constexpr (std::is_same_v<V, model::Failed>) return "Failed";
        if constexpr (std::is_same_v<V, model::FailedWithMessage>) return "FailedWithMessage: " + v.message;
        if constexpr (std::is_same_v<V, model::Ignored>) return "Ignored";
        if constexpr (std::is_same_v<V, model::Measured>) return "Measured";
        if constexpr (std::is_same_v<V, model::TimedOut>) return "TimedOut";
      },
      verdict);
}

// Pairs the three expectations with the three ways a body can end here: finished, a panic with
// text and a panic without. No limits and no time are passed, so the panic rules alone decide.
TEST(AssessOutcome, PanicExpectationTable) {
  const BodyOutcome finished = Finished{};
  const BodyOutcome text = PanicPayload{"a big boom", "std::string"};
  // Has no text, as for a thrown value that is not a string; only the type name is left for a
  // message to show.
  const BodyOutcome other = PanicPayload{std::nullopt, "std::runtime_error"};
  struct Case {
    model::PanicExpectation expectation;
    BodyOutcome outcome;
    // An empty path stands for a test without a known position, and the message then ends without
    // the " at ..." part.
    std::string source_path;
    std::string verdict;
  };
  // MustPanic accepts a panic with or without text, while MustPanicWith needs a text to search.
  // "boom" is found inside "a big boom", "Boom" is not because case counts, and the empty
  // expectation matches. The type name stands in quotes inside the backquotes because it goes
  // through debug_text_of, which quotes it.
  const std::vector<Case> cases = {
      {model::NoPanic{}, finished, "src/lib.cpp", "Passed"},
      {model::NoPanic{}, text, "src/lib.cpp", "Failed"},
      {model::NoPanic{}, other, "src/lib.cpp", "Failed"},
      {model::MustPanic{}, text, "src/lib.cpp", "Passed"},
      {model::MustPanic{}, other, "src/lib.cpp", "Passed"},
      {model::MustPanic{}, finished, "src/lib.cpp",
       "FailedWithMessage: test did not panic as expected at src/lib.cpp:12:4"},
      {model::MustPanic{}, finished, "", "FailedWithMessage: test did not panic as expected"},
      {model::MustPanicWith{"boom"}, finished, "", "FailedWithMessage: test did not panic as expected"},
      {model::MustPanicWith{"boom"}, text, "", "Passed"},
      {model::MustPanicWith{""}, text, "", "Passed"},
      {model::MustPanicWith{"Boom"}, text, "",
       "FailedWithMessage: panic did not contain expected string\n      panic message: \"a big boom\"\n"
       " expected substring: \"Boom\""},
      {model::MustPanicWith{"boom"}, other, "",
       "FailedWithMessage: expected panic with string value,\n found non-string value: `\"std::runtime_error\"`\n"
       "     expected substring: \"boom\""},
  };
  for (const auto& c : cases) {
    model::TestCase test = make_test("t");
    test.panic_expectation = c.expectation;
    test.source_path = c.source_path;
    // The expected text doubles as the failure note, so a failing row can be told from the others.
    EXPECT_EQ(verdict_text(assess_outcome(test, c.outcome, std::nullopt, std::nullopt)), c.verdict) << c.verdict;
  }
}

TEST(AssessOutcome, ReachingTheCriticalTimeCountsAsTooLong) {
  model::TimeLimits limits;
  limits.fail_on_excess = true;
  model::TestCase test = make_test("t");
  const BodyOutcome finished = Finished{};
  // The limits keep their default numbers, under which an Integration test has a critical time of
  // 1000 ms. The pair of 1000 ms and 999 ms pins the comparison as "at least", not "more than".
  EXPECT_EQ(verdict_text(assess_outcome(test, finished, limits, model::Duration(1000ms))), "TimedOut");
  EXPECT_EQ(verdict_text(assess_outcome(test, finished, limits, model::Duration(999ms))), "Passed");
  // Only model::Passed is ever changed, and only when limits are enforced and a time was measured.
  EXPECT_EQ(verdict_text(assess_outcome(test, PanicPayload{"x", "std::string"}, limits, model::Duration(5s))),
            "Failed");
  EXPECT_EQ(verdict_text(assess_outcome(test, finished, limits, std::nullopt)), "Passed");
  // With enforcement off, even 5 s against a limit of 1 s leaves the verdict at Passed.
  limits.fail_on_excess = false;
  EXPECT_EQ(verdict_text(assess_outcome(test, finished, limits, model::Duration(5s))), "Passed");
  // Unspecified tests have a fixed critical time of 120 seconds.
  limits.fail_on_excess = true;
  test.category = model::TestCategory::Unspecified;
  EXPECT_EQ(verdict_text(assess_outcome(test, finished, limits, model::Duration(119s))), "Passed");
  EXPECT_EQ(verdict_text(assess_outcome(test, finished, limits, model::Duration(120s))), "TimedOut");
  // A panic that was expected counts as Passed first, so the time rule applies to it as well. For
  // a Unit test 100 ms already reaches the critical time.
  test.category = model::TestCategory::Unit;
  test.panic_expectation = model::MustPanic{};
  EXPECT_EQ(verdict_text(assess_outcome(test, PanicPayload{"x", "std::string"}, limits, model::Duration(100ms))),
            "TimedOut");
}

// The two rounds reach the same result in two ways: first through the ignore mark on the record,
// then through the skip flag of the whole run.
TEST(RunCase, IgnoredAndSkippedTestsNeverRun) {
  for (const bool skip : {false, true}) {
    ResultReceiver receiver;
    bool ran = false;
    model::TestCase test = make_test("t", [&] {
      ran = true;
      return std::optional<std::string>();
    });
    // Exactly one of the two reasons is set in each round, so neither can hide that the other
    // stopped working.
    test.ignore = !skip;
    const auto handle = run_case({model::RunSettings{}, skip, receiver.sender()}, 7, test);
    // No thread is started for such a test. run_case sends the result itself before it returns, so
    // recv below finds it waiting and there is nothing to join.
    EXPECT_FALSE(handle.thread.joinable());
    const model::CompletedTest completed = receiver.recv();
    EXPECT_EQ(completed.id, 7u);
    EXPECT_EQ(verdict_text(completed.verdict), "Ignored");
    EXPECT_FALSE(completed.exec_time.has_value());
    EXPECT_EQ(completed.captured_output, "");
    EXPECT_FALSE(ran);
  }
}

// The record stays with the handle while the test runs and the result comes without it; the
// join puts it in, with the reason of a body that skipped in place of the record's own.
TEST(RunCase, TheJoinGivesTheResultTheRecordWithTheBodysSkipReason) {
  struct Case {
    std::optional<std::string> reason;
    std::optional<std::string> expected_message;
  };
  // In the first case the body's reason replaces "marked". In the second the body gives no reason,
  // and the record's own message must be cleared and not kept.
  for (const Case& c : std::vector<Case>{{"not on this host", "not on this host"}, {std::nullopt, std::nullopt}}) {
    ResultReceiver receiver;
    // The return type is written out because a body that only throws would otherwise be deduced to
    // return void.
    model::TestCase test = make_test("skipping", [&]() -> std::optional<std::string> { throw checks::Skip{c.reason}; });
    test.ignore_message = "marked";
    auto handle = run_case({model::RunSettings{}, false, receiver.sender()}, 1, std::move(test));
    model::CompletedTest completed = receiver.recv();
    EXPECT_EQ(completed.test.name, "");
    ASSERT_NE(handle.test, nullptr);
    EXPECT_EQ(handle.test->name, "skipping");
    EXPECT_EQ(handle.test->ignore_message, "marked");
    // Takes the handle and moves the record out of the state behind it, which is why the checks on
    // handle.test come before this line.
    join_worker(std::move(handle), completed);
    EXPECT_EQ(completed.test.name, "skipping");
    EXPECT_EQ(completed.test.ignore_message, c.expected_message);
    EXPECT_EQ(verdict_text(completed.verdict), "Ignored");
  }
}

TEST(RunCase, WorkerThreadIsNamedAfterTheTestAndCapturesItsOutput) {
  ResultReceiver receiver;
  // Written on the worker thread and read only after join_worker. The join orders the two, so no
  // lock is needed.
  std::string seen_name;
  model::TestCase test = make_test("worker_name_test", [&] {
    seen_name = checks::current_thread_display_name();
    std::cout << "printed " << 42 << "\n";
    std::cerr << "to stderr\n";
    // The explicit location makes the position in the report predictable, whatever line this call
    // stands on.
    testrun::panic("checked", testrun::PanicLocation{"file.cpp", 3, 9});
    return std::optional<std::string>();
  });
  auto handle = run_case({model::RunSettings{}, false, receiver.sender()}, 1, test);
  ASSERT_TRUE(handle.thread.joinable());
  model::CompletedTest completed = receiver.recv();
  join_worker(std::move(handle), completed);
  EXPECT_EQ(seen_name, "worker_name_test");
  EXPECT_EQ(verdict_text(completed.verdict), "Failed");
  // rfind with start position 0 matches only at the beginning, so this is a prefix test. It stops
  // at the opening parenthesis because the text inside differs from run to run; the next check
  // picks up at the closing one.
  EXPECT_EQ(completed.captured_output.view().rfind("printed 42\nto stderr\n\nthread 'worker_name_test' (", 0), 0u)
      << completed.captured_output.view();
  EXPECT_NE(completed.captured_output.view().find(") panicked at file.cpp:3:9:\nchecked\n"), std::string::npos);
  EXPECT_FALSE(completed.exec_time.has_value());
  EXPECT_FALSE(completed.run_time.has_value());  // nothing needs it
}

// The system may keep only a few bytes of a thread's name (15 on Linux): two tests of one
// suite running at once must still read apart there, a name that fits stays as it is, and
// the runner names each whole.
TEST(RunCase, TestsOfOneSuiteStayApartInTheNamesTheSystemKeeps) {
  // "_with_a_message" is exactly 15 bytes. For the second name, 15 bytes from the end falls on the
  // second byte of the é, so that byte is dropped too and 14 remain. "fits_in_fifteen" has 15
  // bytes and is kept whole.
  const std::vector<std::string> names = {"demo_failures::fails_with_a_message",
                                          "demo_failures::shows_\xC3\xA9_in_its_labels", "fits_in_fifteen"};
#ifdef _WIN32
  const std::vector<std::string> kept = names;
#else
  // The last 15 bytes, from a character boundary: the second name's cut falls inside the é.
  const std::vector<std::string> kept = {"_with_a_message", "_in_its_labels", "fits_in_fifteen"};
#endif
  ResultReceiver receiver;
  std::vector<WorkerHandle> handles;
  // Both vectors get their full size before a worker starts, so they never reallocate under a
  // running thread, and each worker writes only to its own element.
  std::vector<std::optional<std::string>> system_names(names.size());
  std::vector<std::string> display_names(names.size());
  for (std::size_t t = 0; t < names.size(); ++t) {
    handles.push_back(run_case({model::RunSettings{}, false, receiver.sender()}, static_cast<model::TestId>(t),
                               make_test(names[t], [&, t] {
                                 // t is captured by value, because the loop goes on changing its
                                 // variable while the worker may still be running.
                                 system_names[t] = platform::system_thread_name();
                                 display_names[t] = checks::current_thread_display_name();
                                 return std::optional<std::string>();
                               })));
  }
  for (std::size_t t = 0; t < names.size(); ++t) {
    model::CompletedTest completed = receiver.recv();
    // Results come in the order in which the tests finish. The id was set to the index in handles,
    // so it leads to the matching thread whatever that order is.
    join_worker(std::move(handles[completed.id]), completed);
  }
  // Comes after all joins, so leaving the test here cannot leave a worker writing into vectors
  // that are gone.
  if (!system_names[0]) GTEST_SKIP() << "this system does not tell a thread's name";
  for (std::size_t t = 0; t < names.size(); ++t) {
    EXPECT_EQ(system_names[t], kept[t]);
    EXPECT_EQ(display_names[t], names[t]);
  }
  // The two full names share the prefix "demo_failures::", which is 15 bytes long; keeping the
  // first bytes and not the last would have made them equal.
  EXPECT_NE(system_names[0], system_names[1]);
}

TEST(RunCase, NoCaptureLeavesTheBufferEmptyAndTimeLimitsMeasure) {
  ResultReceiver receiver;
  model::RunSettings settings;
  settings.no_capture = true;
  // The presence of limits is enough to have exec_time measured, even with default values. The
  // sleep in the body gives the measured time a lower bound to check.
  settings.time_limits = model::TimeLimits{};
  model::TestCase test = make_test("quiet", [] {
    std::this_thread::sleep_for(5ms);
    return std::optional<std::string>();
  });
  auto handle = run_case({settings, false, receiver.sender()}, 1, test);
  model::CompletedTest completed = receiver.recv();
  join_worker(std::move(handle), completed);
  EXPECT_EQ(completed.captured_output, "");
  ASSERT_TRUE(completed.exec_time.has_value());
  EXPECT_GE(*completed.exec_time, model::Duration(5ms));
}

// A CI JUnit document needs real times and what failed each test, also without time
// reporting, whose exec_time stays absent.
TEST(RunCase, ACiDocumentGetsTheRunTimeAndThePanicWithoutTimeReporting) {
  model::RunSettings settings;
  settings.format = model::ReportFormat::Junit;
  settings.junit_form = model::JunitForm::Ci;
  struct NoteCase {
    // An empty note means that the body must leave no panic behind in the result.
    const char* what;
    model::TestFn body;
    std::optional<model::PanicNote> note;
  };
  // A panic brings its own location, file.cpp:3:9. An exception and a returned text have none, so
  // the position of the test record, src/lib.cpp:12:4, takes its place. The sleep in each body
  // gives the run time a lower bound, whichever way the body ends.
  const std::vector<NoteCase> cases = {
      {"passes after a while",
       [] {
         std::this_thread::sleep_for(5ms);
         return std::optional<std::string>();
       },
       std::nullopt},
      {"a check's panic",
       [] {
         std::this_thread::sleep_for(5ms);
         testrun::panic("checked\n  left: 1", testrun::PanicLocation{"file.cpp", 3, 9});
         return std::optional<std::string>();
       },
       model::PanicNote{"checked\n  left: 1", "file.cpp:3:9"}},
      {"an exception, at the test's position",
       [] {
         std::this_thread::sleep_for(5ms);
         throw std::runtime_error("bad");
         // Not reached; it gives the lambda the return type that TestFn needs.
         return std::optional<std::string>();
       },
       model::PanicNote{"test body threw an exception of type `std::runtime_error`: bad", "src/lib.cpp:12:4"}},
      {"a returned failure text",
       [] {
         std::this_thread::sleep_for(5ms);
         return std::optional<std::string>("the reason");
       },
       model::PanicNote{"the reason", "src/lib.cpp:12:4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResultReceiver receiver;
    // The derived values are passed in explicitly here. measures_run_times works out from the
    // JUnit format and its CI form that run times are needed, which fills run_time while exec_time
    // stays empty.
    auto handle = run_case({settings, false, receiver.sender(), platform::spawn_thread,
                            model::RunDerived{1, false, model::measures_run_times(settings)}},
                           1, make_test("t", c.body));
    model::CompletedTest completed = receiver.recv();
    join_worker(std::move(handle), completed);
    EXPECT_FALSE(completed.exec_time.has_value());
    ASSERT_TRUE(completed.run_time.has_value());
    EXPECT_GE(*completed.run_time, model::Duration(5ms));
    // Must be an assertion that stops the test, because the lines below read completed.panic
    // whenever a note is expected.
    ASSERT_EQ(completed.panic.has_value(), c.note.has_value());
    if (c.note) {
      EXPECT_EQ(completed.panic->message, c.note->message);
      EXPECT_EQ(completed.panic->location, c.note->location);
    }
  }
}

// A returned text is matched like the text of a panic: "the reason" contains "reason", so the
// expectation is met. Since nothing was raised, no panic report is written, and the captured
// output stays empty.
TEST(RunCase, FailureTextIsAPanicValueWithoutAReport) {
  ResultReceiver receiver;
  model::TestCase test = make_test("text", [] { return std::optional<std::string>("the reason"); });
  test.panic_expectation = model::MustPanicWith{"reason"};
  auto handle = run_case({model::RunSettings{}, false, receiver.sender()}, 1, test);
  model::CompletedTest completed = receiver.recv();
  join_worker(std::move(handle), completed);
  EXPECT_EQ(verdict_text(completed.verdict), "Passed");
  EXPECT_EQ(completed.captured_output, "");
}

// This error is the one that run_case answers by running the test itself. The body is then
// finished before run_case returns, so ran_on can be read without a join and the result is already
// waiting.
TEST(RunCase, WouldBlockRunsTheTestOnTheCallingThread) {
  ResultReceiver receiver;
  const auto caller = std::this_thread::get_id();
  std::thread::id ran_on;
  model::TestCase test = make_test("inline", [&] {
    ran_on = std::this_thread::get_id();
    return std::optional<std::string>();
  });
  // Drops the function it is given without calling it, so the body can have run only through the
  // fallback.
  const ThreadSpawner would_block = [](std::string, std::size_t, std::function<void()>) {
    return platform::Expected<platform::Thread, std::error_code>(
        platform::Unexpected<std::error_code>(std::make_error_code(std::errc::resource_unavailable_try_again)));
  };
  const auto handle = run_case({model::RunSettings{}, false, receiver.sender(), would_block}, 3, test);
  EXPECT_FALSE(handle.thread.joinable());
  EXPECT_EQ(ran_on, caller);
  EXPECT_EQ(verdict_text(receiver.recv().verdict), "Passed");
}

// An error other than "try again" is not worked around: run_case raises a panic on the calling
// thread, and its text carries the system's description of the error.
TEST(RunCase, OtherSpawnFailuresPanic) {
  ResultReceiver receiver;
  const ThreadSpawner failing = [](std::string, std::size_t, std::function<void()>) {
    return platform::Expected<platform::Thread, std::error_code>(
        platform::Unexpected<std::error_code>(std::make_error_code(std::errc::invalid_argument)));
  };
  auto buffer = std::make_shared<checks::CaptureBuffer>();  // keeps the report off the console
  checks::install_capture_streams();
  // Kept so that the buffer can be taken out again at the end; otherwise later output of this
  // thread would disappear into it.
  auto previous = checks::set_output_capture(buffer);
  try {
    run_case({model::RunSettings{}, false, receiver.sender(), failing}, 3, make_test("t"));
    // Reached only if run_case returns, which would mean that the error was swallowed.
    ADD_FAILURE() << "no panic";
  } catch (const testrun::Panic& raised) {
    // Notes the panic as caught, the same step that run_guarded takes for a panic on a worker
    // thread.
    testrun::panic_caught();
    EXPECT_EQ(checks::panic_text(raised), "failed to spawn thread to run test: Invalid argument (os error 22)");
  }
  set_output_capture(previous);
}

// The body panics in both rounds, which sets the flag in the handle. join_worker may turn only
// Passed into a failure; a verdict of Failed must keep its form. The handle of spawn_worker has no
// test record, so the join leaves completed.test as it is.
TEST(JoinWorker, PanicAfterReportingSuccessFailsOnlyAPassedTest) {
  for (const bool passed : {true, false}) {
    auto handle = spawn_worker(platform::spawn_thread, "late_panic", 1 << 20, [] {
      auto buffer = std::make_shared<checks::CaptureBuffer>();
      // Set inside the body because the capture belongs to the thread that sets it; here it keeps
      // the panic report off the console.
      checks::set_output_capture(buffer);
      testrun::panic("after the result");
    });
    ASSERT_TRUE(handle.has_value());
    model::CompletedTest completed;
    // Both branches are wrapped in TestVerdict, since Passed and Failed have no common type for
    // the conditional.
    completed.verdict = passed ? model::TestVerdict(model::Passed{}) : model::TestVerdict(model::Failed{});
    join_worker(std::move(*handle), completed);
    EXPECT_EQ(verdict_text(completed.verdict),
              passed ? "FailedWithMessage: panicked after reporting success" : "Failed");
  }
}

// Four workers write to the one std::cout at the same time, and each result must hold exactly its
// own 200 lines, in order and unmixed.
TEST(Capture, ConcurrentTestsKeepTheirOutputApart) {
  ResultReceiver receiver;
  std::vector<WorkerHandle> handles;
  for (int t = 0; t < 4; ++t) {
    const std::string tag = "tag" + std::to_string(t);
    // The body takes a copy of tag, because the loop's string ends with each pass while the worker
    // may still be writing.
    handles.push_back(
        run_case({model::RunSettings{}, false, receiver.sender()}, static_cast<model::TestId>(t), make_test(tag, [tag] {
                   for (int i = 0; i < 200; ++i) std::cout << tag << ' ' << i << '\n';
                   return std::optional<std::string>();
                 })));
  }
  for (int t = 0; t < 4; ++t) {
    model::CompletedTest completed = receiver.recv();
    join_worker(std::move(handles[completed.id]), completed);
    std::string expected;
    // The name is there only because join_worker has put the record into the result. It equals the
    // tag, so the expected text follows from the result itself, whichever test finished first.
    for (int i = 0; i < 200; ++i) expected += completed.test.name + ' ' + std::to_string(i) + '\n';
    EXPECT_EQ(completed.captured_output, expected);
  }
}

// A thread the body starts writes into the test's capture, C library included, and may
// outlive the test: the buffer then stays alive for it, though nobody reads it any more.
TEST(Capture, ThreadsTheBodyStartsWriteIntoItsCaptureForTheirWholeLife) {
  ResultReceiver receiver;
  // The two promises fix the order between the threads: test_over holds the late write back until
  // the test is joined, and late_write_done tells this thread that the write has happened.
  std::promise<void> test_over;
  std::promise<void> late_write_done;
  std::thread straggler;
  model::TestCase test = make_test("starts_threads", [&] {
    // Joined inside the body, so these lines are in the buffer before the result is sent.
    std::thread([] {
      std::cout << "helper via cout\n";
#ifndef _WIN32  // the C streams are not routed on Windows
      std::printf("helper via printf\n");
#endif
    }).join();
    // Stored in a variable outside the body, so that the thread outlives it. It waits at once for
    // test_over and cannot write before the result has been checked.
    straggler = std::thread([over = test_over.get_future(), &late_write_done]() mutable {
      over.wait();
      std::cout << "after the test\n";
      late_write_done.set_value();
    });
    return std::optional<std::string>();
  });
  auto handle = run_case({model::RunSettings{}, false, receiver.sender()}, 1, test);
  model::CompletedTest completed = receiver.recv();
  join_worker(std::move(handle), completed);
#ifndef _WIN32
  EXPECT_EQ(completed.captured_output, "helper via cout\nhelper via printf\n");
#else
  EXPECT_EQ(completed.captured_output, "helper via cout\n");
#endif
  // Releases the straggler only after the worker is joined and its output compared, so "after the
  // test" is truly a late write and can never show up in the expected text.
  test_over.set_value();
  late_write_done.get_future().wait();
  // Needed before the function ends: the thread uses late_write_done by reference, and destroying
  // a std::thread that is still joinable ends the program.
  straggler.join();
}

}  // namespace
}  // namespace testrun::core
