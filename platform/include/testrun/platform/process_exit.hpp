#pragma once
// Ending the process.

namespace testrun::platform {

// Flushes the C and C++ standard output streams, then ends the process with the status
// without running static destructors (worker threads may still be running).
[[noreturn]] void flush_and_exit(int status);

// Ends the process abnormally at once.
[[noreturn]] void abort_process();

}  // namespace testrun::platform
