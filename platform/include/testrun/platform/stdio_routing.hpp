#pragma once
// Per-thread routing of what the C standard library writes to stdout and stderr (printf,
// puts, fwrite, fprintf(stderr, ...) and the like), as the C++ streams are routed by a
// dispatching stream buffer.
#include <string_view>

namespace testrun::platform {

// Runs on the writing thread for every write through the C library's stdout (descriptor
// standard_output) or stderr (standard_error): true when it kept the bytes, false to let
// them through to the descriptor.
using CStreamDispatch = bool (*)(int descriptor, std::string_view bytes);

// Points the C library's stdout and stderr at unbuffered streams that hand every write to
// dispatch first; what it lets through is written to the descriptor at once, under the
// console lock. Call it before threads that print are started. The first call decides:
// later ones change nothing and return its outcome. False where the system offers no way
// to do this; the C streams then write to the descriptors as before.
bool route_c_streams(CStreamDispatch dispatch);

// For the end of a test, on its thread while its output is still routed: flushes what the
// test left buffered in the C streams (so it lands in its own capture), and gives stdout
// and stderr back as the routing set them up: the routed streams, unbuffered, with no
// orientation, fresh ones where the test reopened them. Where nothing was routed it only
// flushes.
void restore_c_streams();

}  // namespace testrun::platform
