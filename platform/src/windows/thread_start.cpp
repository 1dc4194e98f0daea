// Threads that other code starts through pthread_create (std::thread among them) start
// here: the executables are linked with --wrap=pthread_create, so every reference to it
// reaches __wrap_pthread_create and the library's own is __real_pthread_create.
#include <pthread.h>

#include "wrapped_start.hpp"

extern "C" int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Called from C code: nothing may unwind out of it.
extern "C" int __wrap_pthread_create(pthread_t* handle, const pthread_attr_t* attributes, void* (*routine)(void*),
                                     void* argument) noexcept {
  return testrun::platform::start_wrapped_thread(__real_pthread_create, handle, attributes, routine, argument);
}
