/*
 * Keeps the unwritten tail in a shrinking view, so the loop ends when the view is empty or a write
 * fails for good.
 */
#include "write_every_byte.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace testrun::platform {
namespace {

bool wait_until_writable(int descriptor) noexcept {
  pollfd entry{descriptor, POLLOUT, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, -1);
    // An error or hang-up counts as ready too; the next write then reports it.
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

}  // namespace

bool write_every_byte(int descriptor, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_until_writable(descriptor)) continue;
      return false;
    }
    // Such a write sets no errno, so one is supplied.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace testrun::platform
