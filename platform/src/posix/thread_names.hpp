#pragma once
// What the stack-overflow handler may read of the calling thread's name: plain data only,
// so reading it from a signal handler is safe.
#include <cstddef>

namespace testrun::platform {

// The calling thread's name as given (at most 256 bytes), and its length; 0 when unnamed.
const char* signal_safe_thread_name(std::size_t& length);

// Releases the name at the end of a thread the platform started.
void forget_current_thread_name();

}  // namespace testrun::platform
