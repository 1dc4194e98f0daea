// Every thread of the process starts here. The executable defines pthread_create itself, so
// std::thread and any library that starts threads come through this file too; the system's
// own call is reached through the dynamic linker (or a sanitizer runtime's interceptor).
#include "thread_start.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>

#include "wrapped_start.hpp"

// Defined by the sanitizer runtimes (address, thread) as the pthread_create they intercept
// with. A runtime linked statically into the executable (clang's) defines pthread_create as a
// weak alias of it, which the definition below overrides, so the dynamic linker's next
// pthread_create would bypass the runtime: it must be called by this name.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

namespace testrun::platform {
namespace {

// With libgcc linked statically (as the shipped executables are), the unwinding that
// pthread_exit starts in the system's shared libgcc calls our frames' personality routine,
// which takes register sizes from the static copy's table; that copy fills the table on its
// own first throw only, and without it the process aborts. One throw before the first thread
// starts fills it.
void prime_static_unwinder() noexcept {
  try {
    throw 0;
  } catch (int) {
  }
}

SystemThreadCreate system_create() {
  static const SystemThreadCreate create = [] {
    prime_static_unwinder();
    if (&__interceptor_pthread_create != nullptr) return &__interceptor_pthread_create;
    return reinterpret_cast<SystemThreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
  }();
  return create;
}

}  // namespace

int start_system_thread(pthread_t* handle, const pthread_attr_t* attributes, void* (*routine)(void*),
                        void* argument) noexcept {
  const SystemThreadCreate create = system_create();
  if (create == nullptr) return EAGAIN;
  return start_wrapped_thread(create, handle, attributes, routine, argument);
}

bool thread_creation_is_intercepted() noexcept { return &__interceptor_pthread_create != nullptr; }

int start_system_thread(pthread_t* handle, const pthread_attr_t* attributes, WrappedStart& start) noexcept {
  const SystemThreadCreate create = system_create();
  if (create == nullptr) return EAGAIN;
  return start_wrapped_thread(create, handle, attributes, start);
}

}  // namespace testrun::platform

// noexcept as the system's declaration says.
extern "C" int pthread_create(pthread_t* handle, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept {
  return testrun::platform::start_system_thread(handle, attributes, routine, argument);
}
