#include "testrun/platform/internal/thread_exit.hpp"

#include <pthread.h>

#include <cstdlib>

namespace testrun::platform {

void exit_calling_thread() {
  pthread_exit(nullptr);
  std::abort();  // not reached: winpthreads does not declare pthread_exit [[noreturn]]
}

}  // namespace testrun::platform
