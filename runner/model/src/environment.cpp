/*
 * Turns environment text into typed settings: the functions fetch a variable through
 * platform::env_var, and the numeric ones hand it to parse_unsigned. A malformed thread count,
 * seed or time threshold ends in testrun::panic, which never returns, so the code after such a
 * check may dereference the parsed value. A malformed stack size falls back to a default instead.
 * Only worker_stack_size keeps its result; the other functions hold no state between calls.
 */
#include "testrun/model/environment.hpp"

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "testrun/model/numbers.hpp"
#include "testrun/panic.hpp"
#include "testrun/platform/environment.hpp"
#include "testrun/platform/processors.hpp"

namespace testrun::model {

namespace {

// Milliseconds as stored in a TimeLimit. The nanosecond clock type covers about 292 years;
// a larger threshold means "never" just as well, so it saturates rather than wrapping into
// a negative duration.
std::chrono::nanoseconds saturating_millis(std::uint64_t millis) {
  constexpr auto max_millis = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds::max()).count());
  // The limit is 9223372036854 ms; one more would overflow the signed 64-bit nanosecond count when
  // the return below multiplies by 1000000.
  if (millis > max_millis) {
    return std::chrono::nanoseconds::max();
  }
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(millis));
}

std::uint64_t duration_part(const char* variable, std::string_view part) {
  const auto value = parse_unsigned(part);
  if (!value) {
    testrun::panic("Duration value in variable " + std::string(variable) + " is expected to be a number, but got " +
                   std::string(part));
  }
  return *value;
}

}  // namespace

std::size_t effective_test_threads(const RunSettings& settings) {
  if (settings.test_threads) {
    return *settings.test_threads;
  }
  if (const auto value = platform::env_var("TESTRUN_THREADS")) {
    const auto threads = parse_unsigned(*value, std::numeric_limits<std::size_t>::max());
    // The error test must come first, since a failed parse has no number to compare with 0. The
    // maximum passed above makes the later cast to size_t lossless.
    if (!threads || *threads == 0) {
      testrun::panic("TESTRUN_THREADS is `" + *value + "`, should be a positive integer.");
    }
    return static_cast<std::size_t>(*threads);
  }
  const unsigned processors = platform::processor_count();
  return processors == 0 ? 1 : processors;
}

RunDerived derive_run(const RunSettings& settings) {
  // Braced initializers are evaluated left to right, so a malformed thread count panics before the
  // other two values are computed.
  return {effective_test_threads(settings), color_enabled(settings), measures_run_times(settings)};
}

bool unstable_options_allowed() { return platform::env_var("TESTRUN_UNSTABLE").has_value(); }

bool env_switch_on(const char* variable) {
  const auto value = platform::env_var(variable);
  // Only the exact text "0" switches off: "false" and "00" both count as on.
  return value && *value != "0";
}

TimeLimit time_limit_from_env(const char* variable, TimeLimit fallback) {
  const auto value = platform::env_var(variable);
  if (!value) {
    return fallback;
  }
  // Splits at the first comma only. "50,100,200" leaves "100,200" as the second part, which
  // parse_unsigned refuses for its comma, and "50," leaves an empty part, refused as well.
  const auto comma = value->find(',');
  if (comma == std::string::npos) {
    testrun::panic("Duration variable " + std::string(variable) +
                   " expected to have 2 numbers separated by comma, but got " + *value);
  }
  const std::string_view text = *value;
  const std::uint64_t warn = duration_part(variable, text.substr(0, comma));
  const std::uint64_t critical = duration_part(variable, text.substr(comma + 1));
  // Compares the raw milliseconds, before saturation could make two different huge values equal.
  // Equal thresholds are accepted.
  if (critical < warn) {
    testrun::panic("Test execution warn time should be less or equal to the critical time");
  }
  return TimeLimit{saturating_millis(warn), saturating_millis(critical)};
}

TimeLimits time_limits_from_env(bool fail_on_excess) {
  TimeLimits limits;
  limits.fail_on_excess = fail_on_excess;
  // The member's own default serves as the fallback, so an unset variable leaves it unchanged.
  limits.unit = time_limit_from_env("TESTRUN_TIME_UNIT", limits.unit);
  limits.integration = time_limit_from_env("TESTRUN_TIME_INTEGRATION", limits.integration);
  limits.documentation = time_limit_from_env("TESTRUN_TIME_DOCTEST", limits.documentation);
  return limits;
}

std::optional<std::uint64_t> shuffle_seed_from_env() {
  const auto value = platform::env_var("TESTRUN_SHUFFLE_SEED");
  if (!value) {
    return std::nullopt;
  }
  const auto seed = parse_unsigned(*value);
  if (!seed) {
    testrun::panic("TESTRUN_SHUFFLE_SEED is `" + *value + "`, should be a number.");
  }
  return *seed;
}

std::size_t parse_min_stack(std::optional<std::string_view> value) {
  constexpr std::size_t default_size = 2 * 1024 * 1024;
  if (!value) return default_size;
  // The same unsigned-number rule as the options and the other variables.
  const auto bytes = parse_unsigned(*value, std::numeric_limits<std::size_t>::max());
  // "0" parses, so it gives 0 and not the default.
  return bytes ? static_cast<std::size_t>(*bytes) : default_size;
}

std::size_t worker_stack_size() {
  // The initializer of a static local runs once even when several threads arrive together; the
  // rest wait for it.
  static const std::size_t size = [] {
    // Named so that the string outlives the view passed to parse_min_stack.
    const std::optional<std::string> value = platform::env_var("TESTRUN_MIN_STACK");
    return parse_min_stack(value ? std::optional<std::string_view>(*value) : std::nullopt);
  }();
  return size;
}

}  // namespace testrun::model
