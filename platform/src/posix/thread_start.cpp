// Every thread of the process starts here. The executable defines pthread_create itself, so
// std::thread and any library that starts threads come through this file too; the system's
// own call is reached through the dynamic linker (or a sanitizer runtime's interceptor).
#include "thread_start.hpp"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <memory>

#include "inherited_context.hpp"
#include "stack_guard.hpp"

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Defined by the sanitizer runtimes (address, thread) as the pthread_create they intercept
// with. A runtime linked statically into the executable (clang's) defines pthread_create as a
// weak alias of it, which the definition below overrides, so the dynamic linker's next
// pthread_create would bypass the runtime: it must be called by this name.
extern "C" int __interceptor_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

namespace platform {
namespace {

CreateFunction system_create() {
  static const CreateFunction create = [] {
    if (&__interceptor_pthread_create != nullptr) return &__interceptor_pthread_create;
    return reinterpret_cast<CreateFunction>(dlsym(RTLD_NEXT, "pthread_create"));
  }();
  return create;
}

struct StartRecord {
  void* (*routine)(void*);
  void* argument;
  std::unique_ptr<InheritedContext> inherited;
};

// Released on every way out of the thread, pthread_exit's unwinding included.
struct StackGuard {
  StackGuard() { guard_thread_stack(); }
  ~StackGuard() { release_thread_stack_guard(); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
};

void* start_thread(void* raw) {
  const std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(raw));
  const StackGuard guard;
  const EnteredContext entered(record->inherited.get());
  return record->routine(record->argument);
}

}  // namespace

int start_system_thread(pthread_t* handle, const pthread_attr_t* attributes, void* (*routine)(void*),
                        void* argument) noexcept {
  const CreateFunction create = system_create();
  if (create == nullptr) return EAGAIN;
  StartRecord* record = nullptr;
  try {
    record = new StartRecord{routine, argument, context_for_new_thread()};
  } catch (...) {
    return EAGAIN;  // out of memory: the system's own answer when it lacks resources
  }
  const int result = create(handle, attributes, start_thread, record);
  if (result != 0) delete record;
  return result;
}

}  // namespace platform

// noexcept as the system's declaration says.
extern "C" int pthread_create(pthread_t* handle, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept {
  return platform::start_system_thread(handle, attributes, routine, argument);
}
