/*
 * Ends the calling thread alone, while the process's other threads run on.
 */
#include "testrun/platform/internal/thread_exit.hpp"

#include <pthread.h>

namespace testrun::platform {

void exit_calling_thread() { pthread_exit(nullptr); }

}  // namespace testrun::platform
