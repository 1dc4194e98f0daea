#pragma once
// The start of every thread of the process: the stack-overflow report and the inheritance
// of thread_inheritance.hpp, for threads of spawn_thread and threads started elsewhere.
#include <pthread.h>

#include "wrapped_start.hpp"

namespace testrun::platform {

// Starts routine(argument) on a new thread through the system's own creation call (so
// that it is wrapped once), after the stack guard and the inheritance are in place.
int start_system_thread(pthread_t* handle, const pthread_attr_t* attributes, void* (*routine)(void*),
                        void* argument) noexcept;

// The same with a record the caller owns (see start_wrapped_thread).
int start_system_thread(pthread_t* handle, const pthread_attr_t* attributes, WrappedStart& start) noexcept;

// Whether a sanitizer runtime's interceptor stands between the process and the system's
// thread creation. It may enlarge a new thread's stack for its own thread-local data, which
// a stack the caller made cannot grow to hold.
bool thread_creation_is_intercepted() noexcept;

}  // namespace testrun::platform
