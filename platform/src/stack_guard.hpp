#pragma once
// The per-thread half of the stack-overflow report, for every thread the process starts;
// each system's fatal_ends.cpp implements it.
#include <cstddef>
#include <cstdint>

namespace testrun::platform {

// A thread's stack as the code that made it knows it (empty: unknown): the lowest usable
// address, and the guard of inaccessible memory right below it.
struct KnownStack {
  std::uintptr_t base = 0;
  std::size_t guard = 0;
};

// Installs the process-wide fault handler once.
void install_fault_handler_once();

// Makes sure the calling (non-main) thread has what the report needs when its stack
// overflows, and records its guard range: from `known` when the thread's maker knows its
// stack, else as the system reports it.
void guard_thread_stack(const KnownStack& known = {});

// Gives back what guard_thread_stack took, for the next thread.
void release_thread_stack_guard();

}  // namespace testrun::platform
