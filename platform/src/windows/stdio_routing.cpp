#include "testrun/platform/stdio_routing.hpp"

#include <cstdio>

namespace testrun::platform {

// The C runtime here offers no stream whose writes a function of ours receives, so what a
// test writes through printf and the like is not captured on Windows.
bool route_c_streams(CStreamDispatch) { return false; }

// The runtime's own streams: what a test left in their buffers goes out before the next
// test starts.
void restore_c_streams() {
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace testrun::platform
