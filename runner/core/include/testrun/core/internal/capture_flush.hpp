#pragma once
// What a run with capture does when a panic cannot unwind: the test's captured output
// must not be lost with the process.
#include <string_view>

#include "testrun/checks/panic_hook.hpp"

namespace testrun::core {

// A hook that, for a panic that cannot unwind, stops all console output, writes the calling
// thread's captured output to standard output and takes its routing away, then calls
// previous; any other panic goes straight to previous.
checks::PanicHook capture_flush_hook(checks::PanicHook previous);

// The crash-output hook of a run with capture: what the crashing thread's test captured
// (platform::CrashOutputHook; runs in a signal handler).
std::string_view capture_of_crashing_thread();

}  // namespace testrun::core
