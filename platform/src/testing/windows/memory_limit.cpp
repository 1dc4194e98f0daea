#include "testrun/platform/internal/memory_limit.hpp"

namespace testrun::platform {

// A job object's memory limit would be the counterpart, but Wine does not enforce it: a test
// relying on it would pass without testing anything.
bool limit_address_space_growth(std::size_t) { return false; }

}  // namespace testrun::platform
