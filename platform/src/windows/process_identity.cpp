/*
 * Gives the system's process number, widened from 32 to 64 bits.
 */
#include "testrun/platform/process_identity.hpp"

#include <windows.h>

namespace testrun::platform {

std::uint64_t current_process_id() { return GetCurrentProcessId(); }

}  // namespace testrun::platform
