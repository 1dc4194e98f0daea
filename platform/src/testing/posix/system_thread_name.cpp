#include "testrun/platform/internal/system_thread_name.hpp"

#include <pthread.h>

namespace testrun::platform {

std::optional<std::string> system_thread_name() {
  // The kernel keeps 15 bytes and a terminating zero.
  char name[16] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return std::nullopt;
  return std::string(name);
}

}  // namespace testrun::platform
