#include "testrun/platform/internal/memory_limit.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

namespace testrun::platform {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's own runtime maps memory as it goes and cannot run under such a limit.
bool limit_address_space_growth(std::size_t) { return false; }
#else
bool limit_address_space_growth(std::size_t bytes) {
  // The first field of statm is the size of the address space in pages.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  if (!(statm >> pages)) return false;
  const long page_size = sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return false;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = static_cast<rlim_t>(pages * static_cast<std::size_t>(page_size) + bytes);
  return setrlimit(RLIMIT_AS, &limit) == 0;
}
#endif

}  // namespace testrun::platform
