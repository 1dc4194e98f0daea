#pragma once
// Ending the calling thread the way a test body might: for the tests of what a run does
// when a body does it.

namespace testrun::platform {

// Ends the calling thread at once through the threads library (pthread_exit).
[[noreturn]] void exit_calling_thread();

}  // namespace testrun::platform
