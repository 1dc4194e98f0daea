#pragma once
// What the runner needs of panics beyond raising one: the text of the value that unwinds,
// and the hook that writes each panic's report.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "testrun/panic.hpp"

namespace testrun::checks {

// The runner's code and fixtures raise and settle panics under the layer's name as well.
using ::testrun::panic;
using ::testrun::panic_caught;

// The message a panic carries, as a string of its own.
inline std::string panic_text(const Panic& raised) { return std::string(raised.message(), raised.message_size()); }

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

// How many panics of the calling thread are in progress.
std::size_t thread_panic_count();

// Runs body; the frames below this call are left out of short backtraces.
void call_with_short_backtrace(const std::function<void()>& body);

}  // namespace testrun::checks
