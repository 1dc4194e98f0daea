/*
 * Changes only the soft stack limit; the hard limit is read first and written back as it was.
 */
#include "testrun/platform/internal/stack_limit.hpp"

#include <sys/resource.h>

namespace testrun::platform {

bool set_main_stack_limit(std::size_t bytes) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0) return false;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  return setrlimit(RLIMIT_STACK, &limit) == 0;
}

}  // namespace testrun::platform
