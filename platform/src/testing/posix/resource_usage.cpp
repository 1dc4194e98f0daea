/*
 * Reports the calling process's minor page faults and its peak resident size, which Linux gives in
 * KiB.
 */
#include "testrun/platform/internal/resource_usage.hpp"

#include <sys/resource.h>

namespace testrun::platform {

ResourceUsage process_resource_usage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {static_cast<std::uint64_t>(usage.ru_minflt), static_cast<std::uint64_t>(usage.ru_maxrss)};
}

}  // namespace testrun::platform
