#pragma once
// What a thread hands on to the threads it starts: made on the starting thread, entered on
// the new thread before any code of the thread's own, left when that code is done.
#include <memory>

namespace testrun::platform {

// Goes with one new thread. enter() runs on it before its own code and leave() after that
// code (also when it ends by unwinding); the object is destroyed after leave(), so what it
// holds stays alive for as long as the thread's own code runs.
class InheritedContext {
public:
  virtual ~InheritedContext() = default;
  virtual void enter() = 0;
  virtual void leave() = 0;
};

// Runs on the thread that starts another; nullptr: nothing to hand on.
using ThreadInheritance = std::unique_ptr<InheritedContext> (*)();

// Sets the inheritance of every thread started from now on, whether by spawn_thread or by
// any other use of pthread_create (std::thread, a library's own threads). A later call
// replaces it; nullptr hands nothing on. False where the system only lets spawn_thread's
// threads inherit.
bool set_thread_inheritance(ThreadInheritance inherit);

}  // namespace testrun::platform
