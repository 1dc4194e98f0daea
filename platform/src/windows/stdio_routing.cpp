#include "testrun/platform/stdio_routing.hpp"

namespace testrun::platform {

// The C runtime here offers no stream whose writes a function of ours receives, so what a
// test writes through printf and the like is not captured on Windows.
bool route_c_streams(CStreamDispatch) { return false; }

}  // namespace testrun::platform
