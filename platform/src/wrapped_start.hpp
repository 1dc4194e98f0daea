#pragma once
// The start that both systems give every thread created through pthread_create (winpthreads
// under MinGW): the stack guard and what the starting thread hands on, around the thread's
// own routine.
#include <pthread.h>

#include <memory>

#include "inherited_context.hpp"
#include "stack_guard.hpp"

namespace testrun::platform {

// The system's own pthread_create, however each system reaches it.
using SystemThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// What a wrapped thread starts with.
struct WrappedStart {
  void* (*routine)(void*) = nullptr;
  void* argument = nullptr;
  // The new thread's stack when the caller made it.
  KnownStack stack;
  // Filled in by the start: what the calling thread hands on.
  std::unique_ptr<InheritedContext> inherited;
  // Runs on the thread as the last thing it does with this record, on every way out; null
  // for a record the start made itself, which the thread then releases.
  void (*done)(WrappedStart& start) noexcept = nullptr;
};

// Starts routine(argument) through create on a new thread, inside the stack guard and the
// context handed on by the calling thread; create's result, or EAGAIN when out of memory.
int start_wrapped_thread(SystemThreadCreate create, pthread_t* handle, const pthread_attr_t* attributes,
                         void* (*routine)(void*), void* argument) noexcept;

// The same with a record the caller owns, which must outlive the thread's use of it (until
// its `done` has run) and is left as it is when creation fails. The thread then releases
// nothing on its way out, so a thread whose own code allocates nothing never touches the
// heap.
int start_wrapped_thread(SystemThreadCreate create, pthread_t* handle, const pthread_attr_t* attributes,
                         WrappedStart& start) noexcept;

}  // namespace testrun::platform
