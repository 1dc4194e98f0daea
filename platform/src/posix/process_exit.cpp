#include "testrun/platform/process_exit.hpp"

#include <cstdlib>
#include <iostream>

#include "stdio_flush.hpp"

namespace testrun::platform {

void flush_and_exit(int status) {
  std::cout.flush();
  flush_c_standard_streams();
  std::_Exit(status);
}

void abort_process() { std::abort(); }

}  // namespace testrun::platform
