#pragma once
// The calling thread's name as the system keeps it: what debuggers and process viewers show,
// which the tests of thread naming compare with the name given.
#include <optional>
#include <string>

namespace testrun::platform {

// The system's copy of the calling thread's name; nullopt where the system cannot tell.
std::optional<std::string> system_thread_name();

}  // namespace testrun::platform
