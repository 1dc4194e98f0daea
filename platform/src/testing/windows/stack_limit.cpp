#include "testrun/platform/internal/stack_limit.hpp"

namespace testrun::platform {

// The main thread's stack size is fixed in the executable's header here.
bool set_main_stack_limit(std::size_t) { return false; }

}  // namespace testrun::platform
