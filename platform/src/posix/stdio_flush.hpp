#pragma once
// The final flush of the C standard streams, including the ones the routing replaced.

namespace testrun::platform {

// Flushes the C library's current stdout and stderr and, when they were replaced by the
// routing, the streams they replaced.
void flush_c_standard_streams();

}  // namespace testrun::platform
