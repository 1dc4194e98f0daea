// Threads that other code starts through pthread_create (std::thread among them) start
// here: the executables are linked with --wrap=pthread_create, so every reference to it
// reaches __wrap_pthread_create and the library's own is __real_pthread_create.
#include <pthread.h>

#include <cerrno>
#include <memory>

#include "inherited_context.hpp"
#include "stack_guard.hpp"

extern "C" int __real_pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

namespace platform {
namespace {

struct StartRecord {
  void* (*routine)(void*);
  void* argument;
  std::unique_ptr<InheritedContext> inherited;
};

void* start_thread(void* raw) {
  const std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(raw));
  guard_thread_stack();
  const EnteredContext entered(record->inherited.get());
  return record->routine(record->argument);
}

}  // namespace
}  // namespace platform

// Called from C code: nothing may unwind out of it.
extern "C" int __wrap_pthread_create(pthread_t* handle, const pthread_attr_t* attributes, void* (*routine)(void*),
                                     void* argument) noexcept {
  platform::StartRecord* record = nullptr;
  try {
    record = new platform::StartRecord{routine, argument, platform::context_for_new_thread()};
  } catch (...) {
    return EAGAIN;  // out of memory: the system's own answer when it lacks resources
  }
  const int result = __real_pthread_create(handle, attributes, platform::start_thread, record);
  if (result != 0) delete record;
  return result;
}
