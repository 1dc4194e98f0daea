#pragma once
// The one loop that writes every byte to a descriptor on Linux: short and interrupted writes
// are retried, and a full non-blocking descriptor is waited on. Async-signal-safe (write and
// poll only, no allocation), so the crash and fatal-signal handlers use it too.
#include <string_view>

namespace testrun::platform {

// False when a write failed for good; errno then says why.
bool write_every_byte(int descriptor, std::string_view bytes) noexcept;

}  // namespace testrun::platform
