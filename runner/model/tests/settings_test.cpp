/*
 * Pins down how a run's settings are worked out from explicit options, environment variables and
 * the machine: thread count, colour, timing, time limits and stack size. Tests that read variables
 * hold an EnvGuard for as long as the call under test runs, because the functions look at the
 * process environment at call time. Malformed variables surface as testrun::Panic exceptions,
 * which panic_of turns into text so that whole messages can be compared. The two number parsers do
 * not panic on the inputs here: parse_unsigned returns an error value and parse_min_stack falls
 * back to a default.
 */
#include "testrun/model/environment.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "test_support/env_guard.hpp"
#include "test_support/not_unicode.hpp"
#include "test_support/quiet_panics.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/model/numbers.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/platform/processors.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::EnvGuard;
using testrun::model::NumberError;
using testrun::model::RunSettings;
using testrun::model::TimeLimit;
using Env = test_support::EnvSettings;

// The panic message fn raised, or nothing when it returned normally.
std::optional<std::string> panic_of(const std::function<void()>& fn) {
  // Declared outside the try block so that it stays alive while fn runs and while the panic is
  // turned into text.
  test_support::QuietPanics quiet;
  try {
    // Only testrun::Panic is caught; another exception passes through to the test framework. A
    // panic with an empty message still gives a set optional, so it stays distinct from a normal
    // return.
    fn();
  } catch (const testrun::Panic& panic) {
    return testrun::checks::panic_text(panic);
  }
  return std::nullopt;
}

TEST(UnsignedNumbers, DigitsWithOptionalPlus) {
  constexpr std::uint64_t max64 = 18446744073709551615U;
  // Each row sets exactly one of value and error: the loop dereferences error whenever value is
  // empty.
  struct Case {
    std::string text;
    std::uint64_t max;
    std::optional<std::uint64_t> value;
    std::optional<NumberError> error;
  };
  // Overflow is judged by value, not by length: "+018446744073709551615" has 21 digits and still
  // fits, while 18446744073709551616 is one too many. A bad character outranks overflow, so the
  // nines followed by x give InvalidDigit, and parsing cannot stop at the first overflow. A lone
  // "+" is InvalidDigit, not Empty.
  const std::vector<Case> cases{
      {"0", max64, 0, {}},
      {"+4", max64, 4, {}},
      {"0007", max64, 7, {}},
      {"18446744073709551615", max64, max64, {}},
      {"+018446744073709551615", max64, max64, {}},
      {"18446744073709551616", max64, {}, NumberError::TooLarge},
      {"99999999999999999999999", max64, {}, NumberError::TooLarge},
      {"255", 255, 255, {}},
      {"256", 255, {}, NumberError::TooLarge},
      {"", max64, {}, NumberError::Empty},
      {"+", max64, {}, NumberError::InvalidDigit},
      {"-1", max64, {}, NumberError::InvalidDigit},
      {"-0", max64, {}, NumberError::InvalidDigit},
      {"++1", max64, {}, NumberError::InvalidDigit},
      {" 1", max64, {}, NumberError::InvalidDigit},
      {"1 ", max64, {}, NumberError::InvalidDigit},
      {"1_000", max64, {}, NumberError::InvalidDigit},
      {"0x10", max64, {}, NumberError::InvalidDigit},
      {"\xD9\xA3", max64, {}, NumberError::InvalidDigit},  // ARABIC-INDIC DIGIT THREE
      {"99999999999999999999999x", max64, {}, NumberError::InvalidDigit},
  };
  for (const auto& c : cases) {
    // The brackets make leading and trailing blanks visible in a failure, as in "[1 ]".
    SCOPED_TRACE("[" + c.text + "]");
    const auto got = testrun::model::parse_unsigned(c.text, c.max);
    if (c.value) {
      // ASSERT leaves the test on failure, so the next line never dereferences an empty result;
      // the rows after it are then not run.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.value);
    } else {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), *c.error);
    }
  }
  EXPECT_EQ(testrun::model::number_error_reason(NumberError::Empty), "cannot parse integer from empty string");
  EXPECT_EQ(testrun::model::number_error_reason(NumberError::InvalidDigit), "invalid digit found in string");
  EXPECT_EQ(testrun::model::number_error_reason(NumberError::TooLarge), "number too large to fit in target type");
}

TEST(EffectiveTestThreads, OptionThenVariableThenProcessors) {
  RunSettings with_option;
  with_option.test_threads = 3;
  {
    // "x" would panic if it were read, so getting 3 back shows that the option is taken before the
    // variable is looked at.
    EnvGuard env(Env{{"TESTRUN_THREADS", "x"}});
    EXPECT_EQ(testrun::model::effective_test_threads(with_option), 3U) << "the option wins; the variable is not read";
  }
  const RunSettings defaults;
  {
    EnvGuard env;
    const unsigned processors = testrun::platform::processor_count();
    // The expected count depends on the machine; a processor count of 0 must still give one
    // thread.
    EXPECT_EQ(testrun::model::effective_test_threads(defaults), processors == 0 ? 1U : processors);
  }
  struct Case {
    std::string value;
    std::size_t threads;
  };
  // A leading zero does not mean octal: "017" is 17, not 15.
  for (const auto& [value, threads] : std::vector<Case>{{"1", 1}, {"+4", 4}, {"017", 17}}) {
    EnvGuard env(Env{{"TESTRUN_THREADS", value}});
    EXPECT_EQ(testrun::model::effective_test_threads(defaults), threads) << value;
  }
  {
    // Read again on every call.
    EnvGuard env(Env{{"TESTRUN_THREADS", "2"}});
    EXPECT_EQ(testrun::model::effective_test_threads(defaults), 2U);
    env.set("TESTRUN_THREADS", "5");
    EXPECT_EQ(testrun::model::effective_test_threads(defaults), 5U);
  }
}

TEST(EffectiveTestThreads, MalformedVariablePanics) {
  const RunSettings defaults;
  // Zero in any spelling is refused here although parse_unsigned accepts it, since a run needs at
  // least one thread. A variable set to the empty string is malformed too, unlike an unset one.
  for (const std::string value : {"0", "00", "+0", "x", "", "-1", " 2", "18446744073709551616"}) {
    EnvGuard env(Env{{"TESTRUN_THREADS", value}});
    EXPECT_EQ(panic_of([&] { (void)testrun::model::effective_test_threads(defaults); }),
              "TESTRUN_THREADS is `" + value + "`, should be a positive integer.");
  }
  {
    // Not valid Unicode: unset, so the processor count applies.
    EnvGuard env(Env{{"TESTRUN_THREADS", test_support::NOT_UNICODE}});
    EXPECT_EQ(panic_of([&] { (void)testrun::model::effective_test_threads(defaults); }), std::nullopt);
  }
}

// The one place a run's derived values come from: each as its own function says.
TEST(DeriveRun, ThreadsColourAndTimingFromTheSettings) {
  // The variable stays at 4 for the whole test: the default settings take it, while the settings
  // with test_threads of 3 override it.
  EnvGuard env(Env{{"TESTRUN_THREADS", "4"}});
  const RunSettings defaults;
  const auto plain = testrun::model::derive_run(defaults);
  EXPECT_EQ(plain.test_threads, 4U);
  EXPECT_FALSE(plain.timed);
  RunSettings chosen;
  chosen.test_threads = 3;
  chosen.color = testrun::model::ColorChoice::Always;
  chosen.junit_file = "farm.xml";
  const auto derived = testrun::model::derive_run(chosen);
  EXPECT_EQ(derived.test_threads, 3U);
  EXPECT_TRUE(derived.color);
  EXPECT_TRUE(derived.timed) << "the build farm's JUnit file shows durations";
  chosen.color = testrun::model::ColorChoice::Never;
  EXPECT_FALSE(testrun::model::derive_run(chosen).color);
}

TEST(ColorEnabled, ChoiceCaptureAndTerminal) {
  RunSettings settings;
  // Always holds even with no_capture on, the condition that switches Auto off further down.
  settings.color = testrun::model::ColorChoice::Always;
  settings.no_capture = true;
  EXPECT_TRUE(testrun::model::color_enabled(settings));
  settings.color = testrun::model::ColorChoice::Never;
  settings.no_capture = false;
  EXPECT_FALSE(testrun::model::color_enabled(settings));
  settings.color = testrun::model::ColorChoice::Auto;
  settings.no_capture = true;
  EXPECT_FALSE(testrun::model::color_enabled(settings)) << "printing tests would interleave with colour codes";
  settings.no_capture = false;
  // Asked at run time because standard output may be a terminal or a pipe, depending on how the
  // tests are started.
  EXPECT_EQ(testrun::model::color_enabled(settings), testrun::platform::stdout_is_terminal());
}

TEST(TimeLimitFromEnv, ValuesAndMessages) {
  const TimeLimit fallback{50ms, 100ms};
  const char* const var = "TESTRUN_TIME_UNIT";
  // When limit is set, the call must return it without a panic and the panic text is unused;
  // otherwise the text must match exactly.
  struct Case {
    std::optional<std::string> value;
    std::optional<TimeLimit> limit;
    std::string panic;
  };
  const std::string number_message =
      "Duration value in variable TESTRUN_TIME_UNIT is expected to be a number, but got ";
  // The text is split at the first comma only: "500,2000,3000" becomes "500" and "2000,3000", and
  // the second half fails as a number. Blanks are kept, so "50, 100" reports " 100". When both
  // halves are bad the first is reported, as with "x,y". The warn time may equal the critical time
  // but not exceed it.
  const std::vector<Case> cases{
      {std::nullopt, fallback, ""},
      {"100,100", TimeLimit{100ms, 100ms}, ""},
      {"0,+2000", TimeLimit{0ms, 2000ms}, ""},
      {"500", {}, "Duration variable TESTRUN_TIME_UNIT expected to have 2 numbers separated by comma, but got 500"},
      {"", {}, "Duration variable TESTRUN_TIME_UNIT expected to have 2 numbers separated by comma, but got "},
      {"200,100", {}, "Test execution warn time should be less or equal to the critical time"},
      {" 50,100", {}, number_message + " 50"},
      {"50, 100", {}, number_message + " 100"},
      {"500,2000,3000", {}, number_message + "2000,3000"},
      {",", {}, number_message},
      {"x,y", {}, number_message + "x"},
      {"1,18446744073709551616", {}, number_message + "18446744073709551616"},
      // Beyond what the clock type holds: saturated, so still "never", not negative.
      {"18446744073709551615,18446744073709551615",
       TimeLimit{std::chrono::nanoseconds::max(), std::chrono::nanoseconds::max()}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    EnvGuard env;
    // An unset variable gives the fallback, whereas an empty one panics, so std::nullopt must not
    // be turned into an empty string.
    if (c.value) {
      env.set(var, *c.value);
    }
    // Filled from inside the lambda because panic_of hands back only the message; it stays empty
    // when the call panics.
    std::optional<TimeLimit> got;
    const auto panic = panic_of([&] { got = testrun::model::time_limit_from_env(var, fallback); });
    if (c.limit) {
      ASSERT_EQ(panic, std::nullopt);
      EXPECT_EQ(got, c.limit);
    } else {
      EXPECT_EQ(panic, c.panic);
    }
  }
}

TEST(TimeLimitsFromEnv, EachCategoryFromItsVariable) {
  EnvGuard env(Env{{"TESTRUN_TIME_UNIT", "1,2"}, {"TESTRUN_TIME_DOCTEST", "5,6"}});
  const testrun::model::TimeLimits limits = testrun::model::time_limits_from_env(true);
  EXPECT_TRUE(limits.fail_on_excess);
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the comma inside the braces.
  EXPECT_EQ(limits.unit, (TimeLimit{1ms, 2ms}));
  // Neither variable set above applies to this category, so its built-in limits of 500 ms and 1000
  // ms show through.
  EXPECT_EQ(limits.integration, (TimeLimit{500ms, 1000ms}));
  EXPECT_EQ(limits.documentation, (TimeLimit{5ms, 6ms}));
}

TEST(MinStack, OnlyPlainUnsignedDecimalsCount) {
  // This is 2097152 bytes, the default parse_min_stack applies by itself; it differs from 65536,
  // so a parsed value cannot be mistaken for it.
  const std::size_t fallback = 2 * 1024 * 1024;
  // A number too large for the type gives the default rather than a saturated size, unlike the
  // time limits. The views point at string literals, which outlive the vector.
  const std::vector<std::pair<std::optional<std::string_view>, std::size_t>> cases = {
      {std::nullopt, fallback}, {"", fallback},
      {"+65536", 65536},        {"65536", 65536},
      {"0065536", 65536},       {"64k", fallback},
      {"-65536", fallback},     {"+", fallback},
      {" 65536", fallback},     {"18446744073709551616", fallback},
  };
  for (const auto& [value, size] : cases)
    EXPECT_EQ(testrun::model::parse_min_stack(value), size) << value.value_or("<unset>");
}

}  // namespace
