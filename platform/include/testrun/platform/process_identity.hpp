#pragma once
// Which process the caller is in: a copy that fork made shares the files of the one it was
// copied from, and must tell itself apart from it.
#include <cstdint>

namespace testrun::platform {

// The operating system's id of the calling process, asked afresh each time (so a copy made
// by fork, even by the raw system call, gets its own). Async-signal-safe.
std::uint64_t current_process_id();

}  // namespace testrun::platform
