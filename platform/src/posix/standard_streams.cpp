#include "testrun/platform/standard_streams.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "os_error.hpp"
#include "write_fully.hpp"

namespace testrun::platform {

IoStatus write_fully(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

void prepare_standard_streams() { ::signal(SIGPIPE, SIG_IGN); }

bool is_terminal(int descriptor) { return ::isatty(descriptor) == 1; }

bool stdout_is_terminal() { return is_terminal(standard_output); }

}  // namespace testrun::platform
