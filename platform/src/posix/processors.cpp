#include "testrun/platform/processors.hpp"

#include <sched.h>
#include <unistd.h>

namespace testrun::platform {

unsigned processor_count() {
  // The affinity mask first: a process pinned to some processors must not start more
  // threads than it may run at once.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0U;
}

}  // namespace testrun::platform
