/*
 * Wraps a new thread's routine in the stack guard and inherited context. Both overloads capture
 * the context on the calling thread, then hand create an entry function that unpacks the record on
 * the new thread. They differ in who owns that record: the thread itself, or the caller.
 */
#include "wrapped_start.hpp"

#include <cerrno>
#include <memory>

#include "inherited_context.hpp"
#include "stack_guard.hpp"

namespace testrun::platform {
namespace {

// Released on every way out of the thread, pthread_exit's unwinding included.
struct StackGuard {
  explicit StackGuard(const KnownStack& stack) { guard_thread_stack(stack); }
  ~StackGuard() { release_thread_stack_guard(); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;
};

// Tells the record's owner, on every way out, that the thread is done with it.
struct DoneWith {
  explicit DoneWith(WrappedStart& start) : start_(start) {}
  ~DoneWith() {
    if (start_.done != nullptr) start_.done(start_);
  }
  DoneWith(const DoneWith&) = delete;
  DoneWith& operator=(const DoneWith&) = delete;

private:
  WrappedStart& start_;
};

void* run_wrapped(WrappedStart& start) {
  // Destroyed in reverse order: the context is left while the stack guard still stands.
  const StackGuard guard(start.stack);
  const EnteredContext entered(start.inherited.get());
  return start.routine(start.argument);
}

void* start_owned(void* raw) {
  const std::unique_ptr<WrappedStart> record(static_cast<WrappedStart*>(raw));
  return run_wrapped(*record);
}

void* start_lent(void* raw) {
  WrappedStart& start = *static_cast<WrappedStart*>(raw);
  // Declared before run_wrapped's guards exist, so done runs after both are gone; the owner may
  // then reuse the record.
  const DoneWith done(start);
  return run_wrapped(start);
}

}  // namespace

int start_wrapped_thread(SystemThreadCreate create, pthread_t* handle, const pthread_attr_t* attributes,
                         void* (*routine)(void*), void* argument) noexcept {
  WrappedStart* record = nullptr;
  try {
    record = new WrappedStart{routine, argument, {}, context_for_new_thread(), nullptr};
  } catch (...) {
    return EAGAIN;  // out of memory: the system's own answer when it lacks resources
  }
  const int result = create(handle, attributes, start_owned, record);
  // Only a failed create leaves the record here; after success the thread may already have deleted
  // it.
  if (result != 0) delete record;
  return result;
}

int start_wrapped_thread(SystemThreadCreate create, pthread_t* handle, const pthread_attr_t* attributes,
                         WrappedStart& start) noexcept {
  try {
    start.inherited = context_for_new_thread();
  } catch (...) {
    return EAGAIN;
  }
  const int result = create(handle, attributes, start_lent, &start);
  // After success the record belongs to the running thread, so only failure may touch it.
  if (result != 0) start.inherited.reset();
  return result;
}

}  // namespace testrun::platform
