#pragma once
// The per-thread half of the stack-overflow report, for every thread the process starts.

namespace platform {

// Installs the process-wide fault handler once.
void install_fault_handler_once();

// Gives the calling (non-main) thread an alternate signal stack and records its guard range.
void guard_thread_stack();

// Gives the alternate signal stack back for the next thread.
void release_thread_stack_guard();

}  // namespace platform
