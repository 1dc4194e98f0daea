#pragma once
// The system handle behind a C runtime descriptor: the descriptors are the portable face of
// files and standard streams, the handles what the system calls take.
#include <windows.h>

namespace testrun::platform {

// The handle of the descriptor, or INVALID_HANDLE_VALUE when it has none.
HANDLE handle_of(int descriptor);

}  // namespace testrun::platform
