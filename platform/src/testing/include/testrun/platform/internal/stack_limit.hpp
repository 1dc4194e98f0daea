#pragma once
// The main thread's stack limit, which the overflow tests vary.
#include <cstddef>

namespace testrun::platform {

// Sets the soft limit of the main thread's stack; false when the system refuses.
bool set_main_stack_limit(std::size_t bytes);

}  // namespace testrun::platform
