/*
 * Holds a close-on-exec pipe whose read end is non-blocking, so that its contents can be collected
 * without waiting.
 */
#include "testrun/platform/internal/pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace testrun::platform {

Pipe::Pipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;
  read_ = ends[0];
  write_ = ends[1];
  ::fcntl(read_, F_SETFL, O_NONBLOCK);
}

Pipe::~Pipe() {
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

void Pipe::close_read_end() {
  if (read_ >= 0) ::close(read_);
  read_ = -1;
}

// Ends at end of file or as soon as the pipe is empty; a closed read end gives an empty string.
std::string Pipe::drain() {
  std::string out;
  char buffer[4096];
  ssize_t n = 0;
  while (read_ >= 0 && (n = ::read(read_, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

}  // namespace testrun::platform
