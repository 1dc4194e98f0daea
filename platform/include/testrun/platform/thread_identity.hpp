#pragma once
// Who the calling thread is: its name, its numeric id, whether it is the main thread.
#include <cstdint>
#include <optional>
#include <string_view>

namespace testrun::platform {

// The name the calling thread was given (by spawn_thread or set_current_thread_name).
std::optional<std::string_view> current_thread_name();

// Names the calling thread; also gives the system the name for debuggers and process
// viewers. Where the system keeps fewer bytes (15 on Linux), a longer name's end goes to
// the system, from a character boundary: the tests of a suite share their start. The full
// name is what current_thread_name() returns, and what the runner prints.
void set_current_thread_name(std::string_view name);

// The operating system's numeric id of the calling thread.
std::uint64_t current_thread_id();

// True on the process's initial thread.
bool is_main_thread();

}  // namespace testrun::platform
