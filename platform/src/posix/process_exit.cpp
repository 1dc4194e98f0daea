#include "platform/process_exit.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace platform {

void flush_and_exit(int status) {
  std::cout.flush();
  std::fflush(stdout);
  std::_Exit(status);
}

void abort_process() { std::abort(); }

}  // namespace platform
