#include "testrun/platform/internal/resource_usage.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <psapi.h>

namespace testrun::platform {

ResourceUsage process_resource_usage() {
  PROCESS_MEMORY_COUNTERS memory{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory)) return {};
  return {memory.PageFaultCount, memory.PeakWorkingSetSize / 1024};
}

}  // namespace testrun::platform
