#pragma once
// The start that both systems give every thread created through pthread_create (winpthreads
// under MinGW): the stack guard and what the starting thread hands on, around the thread's
// own routine.
#include <pthread.h>

#include "stack_guard.hpp"

namespace testrun::platform {

// The system's own pthread_create, however each system reaches it.
using SystemThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Starts routine(argument) through create on a new thread, inside the stack guard and the
// context handed on by the calling thread; create's result, or EAGAIN when out of memory.
// `stack` is the new thread's stack when the caller made it.
int start_wrapped_thread(SystemThreadCreate create, pthread_t* handle, const pthread_attr_t* attributes,
                         void* (*routine)(void*), void* argument, const KnownStack& stack = {}) noexcept;

}  // namespace testrun::platform
