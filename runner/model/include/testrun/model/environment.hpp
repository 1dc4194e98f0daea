#pragma once
// The runner's own environment variables (TESTRUN_*), each read here and only here, at the
// moment its behaviour needs it: the command line's switches as it is parsed, the thread
// count as a run starts (never for a listing), the stack size at the first worker. The
// backtrace style is the exception: the checks read TESTRUN_BACKTRACE at the first panic
// report, below this layer. A build farm's variables are build_farm.hpp's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "testrun/model/settings.hpp"

namespace testrun::model {

// test_threads, else TESTRUN_THREADS (re-read on every call; a malformed value panics),
// else the processors this process may run on, else 1.
std::size_t effective_test_threads(const RunSettings& settings);

// The values a run derives from its settings, the thread count read here (a malformed
// TESTRUN_THREADS panics): called once by each run, never for a listing.
RunDerived derive_run(const RunSettings& settings);

// Whether TESTRUN_UNSTABLE is set (to anything): -Z unstable-options may open the gate.
bool unstable_options_allowed();

// Whether a switch variable (TESTRUN_NOCAPTURE, TESTRUN_SHUFFLE) is on: set to anything but
// exactly "0". Unset or not valid UTF-8 is off.
bool env_switch_on(const char* variable);

// The thresholds of one category from its variable, "WARN_TIME,CRITICAL_TIME" in whole
// milliseconds, or fallback when the variable is unset. Panics when the value is malformed.
TimeLimit time_limit_from_env(const char* variable, TimeLimit fallback);

// TimeLimits read from TESTRUN_TIME_UNIT, TESTRUN_TIME_INTEGRATION and TESTRUN_TIME_DOCTEST,
// in that order, each falling back to its default. Panics on the first malformed value.
TimeLimits time_limits_from_env(bool fail_on_excess);

// TESTRUN_SHUFFLE_SEED as an unsigned 64-bit number; nothing when unset. Panics when malformed.
std::optional<std::uint64_t> shuffle_seed_from_env();

// The stack size TESTRUN_MIN_STACK gives: an unsigned decimal (optional leading "+", no
// overflow of 64 bits) in bytes; 2 MiB for anything else, unset included.
std::size_t parse_min_stack(std::optional<std::string_view> value);

// The worker stack size, read from TESTRUN_MIN_STACK at the first call and kept for the
// rest of the process.
std::size_t worker_stack_size();

}  // namespace testrun::model
