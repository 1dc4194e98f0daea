#pragma once
// Turning a stack overflow, a crash or a fatal signal into a message and the files that must
// not be lost, instead of a bare end.
#include <string_view>

namespace testrun::platform {

// Makes a stack overflow of the calling thread, and of every thread the process starts
// (by spawn_thread, std::thread or otherwise), write "\nthread '{name}' ({id}) has
// overflowed its stack\n" to standard error and abort ({name}: the thread's name, "main" on
// the main thread, "<unknown>" otherwise).
//
// Any other crash of a thread (SIGSEGV, SIGBUS, SIGFPE, SIGILL; on Windows the matching
// exceptions) first writes what the crash-output hook returns to standard output, then
// "\nthread '{name}' ({id}) crashed: {cause}\n" to standard error ({cause}: the signal's or
// exception's name, such as SIGSEGV or EXCEPTION_ACCESS_VIOLATION), runs the fatal-end
// hook, and then ends the process as the crash would have: by the same signal, or with the
// same exception status. Idempotent.
void install_stack_overflow_handler();

// What the crashing thread's test has printed and not yet shown: bytes to write to standard
// output before the crash message. Runs in a signal handler on the crashing thread, so it
// may neither allocate nor wait for a lock; an empty view writes nothing.
using CrashOutputHook = std::string_view (*)();

// Sets the hook (nullptr: none); it stays in place until replaced.
void set_crash_output_hook(CrashOutputHook hook);

// Leaves behind what must survive the process (a report file for a build farm) when it is
// about to end by a crash, an abort or a fatal signal; cause names it ("SIGTERM", "SIGABRT",
// "EXCEPTION_ACCESS_VIOLATION", ...). Runs in a signal handler, possibly while other
// threads still run: async-signal-safe code only.
using FatalEndHook = void (*)(const char* cause);

// Sets the hook (nullptr: none) for the calling process. While one is set, SIGTERM, SIGINT,
// SIGHUP, SIGQUIT and SIGABRT (on Windows abort's signal and the console's close and break
// events) run it before the process ends as the signal would have ended it; a signal the
// process was started with ignored (nohup, a background job) stays ignored. A copy of the
// process made by fork never runs it: its files are the original's.
//
// The first fatal end wins: a crash, a signal or a run_fatal_end_hook that comes while an
// earlier one is under way on another thread waits for that one, which alone reports, runs
// the hook and ends the process, the way its report says.
void set_fatal_end_hook(FatalEndHook hook);

// Claims the process's end and runs the fatal-end hook, for the process's own ways down
// (abort_process, exit() during a run); the caller then ends the process. Does nothing when
// the calling thread has claimed the end already, and never returns when another thread
// has. Async-signal-safe.
void run_fatal_end_hook(const char* cause);

}  // namespace testrun::platform
