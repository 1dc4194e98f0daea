/*
 * Reports the processor count from GetSystemInfo, which covers the current processor group.
 */
#include "testrun/platform/processors.hpp"

#include <windows.h>

namespace testrun::platform {

unsigned processor_count() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return static_cast<unsigned>(info.dwNumberOfProcessors);
}

}  // namespace testrun::platform
