#pragma once
// Turning a stack overflow into a message instead of a bare crash.

namespace testrun::platform {

// Makes a stack overflow of the calling thread, and of every thread the process starts
// (by spawn_thread, std::thread or otherwise), write "\nthread '{name}' ({id}) has
// overflowed its stack\n" to standard error and abort ({name}: the thread's name, "main" on
// the main thread, "<unknown>" otherwise). Any other fault keeps its usual effect.
// Idempotent.
void install_stack_overflow_handler();

}  // namespace testrun::platform
