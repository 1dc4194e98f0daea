#include "wrapped_start.hpp"

#include <cerrno>
#include <memory>

#include "inherited_context.hpp"
#include "stack_guard.hpp"

namespace testrun::platform {
namespace {

struct StartRecord {
  void* (*routine)(void*);
  void* argument;
  std::unique_ptr<InheritedContext> inherited;
  KnownStack stack;
};

// Released on every way out of the thread, pthread_exit's unwinding included.
struct StackGuard {
  explicit StackGuard(const KnownStack& stack) { guard_thread_stack(stack); }
  ~StackGuard() { release_thread_stack_guard(); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
};

void* start_thread(void* raw) {
  const std::unique_ptr<StartRecord> record(static_cast<StartRecord*>(raw));
  const StackGuard guard(record->stack);
  const EnteredContext entered(record->inherited.get());
  return record->routine(record->argument);
}

}  // namespace

int start_wrapped_thread(SystemThreadCreate create, pthread_t* handle, const pthread_attr_t* attributes,
                         void* (*routine)(void*), void* argument, const KnownStack& stack) noexcept {
  StartRecord* record = nullptr;
  try {
    record = new StartRecord{routine, argument, context_for_new_thread(), stack};
  } catch (...) {
    return EAGAIN;  // out of memory: the system's own answer when it lacks resources
  }
  const int result = create(handle, attributes, start_thread, record);
  if (result != 0) delete record;
  return result;
}

}  // namespace testrun::platform
