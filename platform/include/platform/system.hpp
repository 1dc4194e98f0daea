#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// Processors this process may run on (its affinity mask); 0 when the system reports none.
unsigned processor_count();

// The per-user data directory: $XDG_DATA_HOME when set to an absolute path, else
// $HOME/.local/share; nothing when neither can be determined.
std::optional<std::filesystem::path> user_data_dir();

// The user's home directory ($HOME, else the password database).
std::optional<std::filesystem::path> home_dir();

// Whether standard output (descriptor 1) is a terminal.
bool stdout_is_terminal();

// The operating system's numeric id of the calling thread.
std::uint64_t current_thread_id();

// Flushes the C and C++ standard output streams, then ends the process with the status
// without running static destructors (worker threads may still be running).
[[noreturn]] void flush_and_exit(int status);

// Ends the process abnormally at once.
[[noreturn]] void abort_process();

}  // namespace platform
