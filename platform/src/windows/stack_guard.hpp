#pragma once
// The per-thread half of the stack-overflow report, for every thread the process starts.

namespace platform {

// Installs the process-wide exception handler once.
void install_fault_handler_once();

// Keeps enough stack for the report when the calling thread's stack overflows.
void guard_thread_stack();

}  // namespace platform
