#pragma once
// The one way to raise a panic: a failed check, a malformed environment value, a broken
// invariant. The installed hook writes the report; then the Panic exception unwinds to
// whoever runs the code (the runner catches it per test).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace testrun::checks {

// The caller's position as a default argument. clang 14 over libstdc++ 12 (the fuzz builds)
// has no std::source_location, and g++ 12 has no __builtin_COLUMN.
#if defined(__cpp_lib_source_location)
#define TESTRUN_CALLER_LOCATION (::testrun::checks::PanicLocation::from(::std::source_location::current()))
#else
#define TESTRUN_CALLER_LOCATION                                                                       \
  (::testrun::checks::PanicLocation{__builtin_FILE(), static_cast<::std::uint32_t>(__builtin_LINE()), \
                                    static_cast<::std::uint32_t>(__builtin_COLUMN())})
#endif

struct PanicLocation {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

#if defined(__cpp_lib_source_location)
  static constexpr PanicLocation from(const std::source_location& where) {
    return {where.file_name(), where.line(), where.column()};
  }
#endif
};

// The exception that carries a panic value while it unwinds. Deliberately not derived from
// std::exception, so that generic handlers in test code do not swallow failed checks.
struct Panic {
  std::string message;
  PanicLocation location;
};

// Raises a panic: counts it for this thread, runs the panic hook, then throws Panic. A panic
// that cannot unwind (raised while an exception is already in flight) or that is raised
// while this thread writes a panic report aborts the process instead of throwing.
[[noreturn]] void panic(std::string message, PanicLocation location = TESTRUN_CALLER_LOCATION);

// What a panic hook is told; the texts live only for the duration of the call.
struct PanicInfo {
  std::string_view message;
  PanicLocation location;
  bool can_unwind = true;
};

using PanicHook = std::function<void(const PanicInfo&)>;

// Installs hook for every thread's panics, replacing the one in place.
void set_panic_hook(PanicHook hook);

// Removes the installed hook and returns it (the standard hook when none was installed);
// the standard hook is in place afterwards.
PanicHook take_panic_hook();

// Runs the installed hook (or the standard one) for a panic-like event that is not raised
// through panic(), without counting it or unwinding.
void run_panic_hook(const PanicInfo& info);

// Tells the panic machinery that the calling thread caught a Panic; the thread's panic
// count goes back down.
void panic_caught();

// How many panics of the calling thread are in progress.
std::size_t thread_panic_count();

// Runs body; the frames below this call are left out of short backtraces.
void call_with_short_backtrace(const std::function<void()>& body);

}  // namespace testrun::checks
