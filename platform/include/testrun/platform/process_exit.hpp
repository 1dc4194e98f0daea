#pragma once
// Ending the process, and what a copy of it made by fork starts from.

namespace testrun::platform {

// Flushes the C and C++ standard output streams, writes the coverage data and runs the leak
// check wherever the executable links them in, GCC's static coverage runtime included (they
// would otherwise only run from exit's handlers), then ends the process with the status without running static
// destructors (worker threads may still be running).
[[noreturn]] void flush_and_exit(int status);

// Whether a leak checker (LeakSanitizer, alone or in AddressSanitizer) is linked in. Its own
// check at exit would replace the process's status with its own when it finds a leak, so a
// process that must end with the run's status ends through flush_and_exit, whose check
// reports without that.
bool leak_check_linked();

// Ends the process abnormally at once.
[[noreturn]] void abort_process();

// Adds handler to those that quick_exit() runs. False where the C runtime has no quick_exit
// (MinGW's msvcrt), so that nothing can call it there.
bool on_quick_exit(void (*handler)());

// Runs handler in every copy of the process that fork makes, on the copy's one thread, before
// fork returns there: state that speaks for the parent's other threads, or for the run, must
// not speak for the copy. Handlers run in the order they were added. False where the system
// makes no such copies (Windows) or cannot take another handler.
bool on_forked_child(void (*handler)());

}  // namespace testrun::platform
