/*
 * Widens the calling process's id to an unsigned 64-bit value.
 */
#include "testrun/platform/process_identity.hpp"

#include <unistd.h>

namespace testrun::platform {

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace testrun::platform
