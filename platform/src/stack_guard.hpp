#pragma once
// The per-thread half of the stack-overflow report, for every thread the process starts;
// each system's stack_overflow.cpp implements it.

namespace testrun::platform {

// Installs the process-wide fault handler once.
void install_fault_handler_once();

// Makes sure the calling (non-main) thread has what the report needs when its stack
// overflows, and records its guard range.
void guard_thread_stack();

// Gives back what guard_thread_stack took, for the next thread.
void release_thread_stack_guard();

}  // namespace testrun::platform
