/*
 * Opens a terminal pair and, once its own terminal side is closed, collects from the controller
 * what was written there.
 */
#include "testrun/platform/internal/pseudo_terminal.hpp"

#include <pty.h>
#include <unistd.h>

#include <cerrno>

namespace testrun::platform {

PseudoTerminal::PseudoTerminal() {
  if (::openpty(&controller_, &terminal_, nullptr, nullptr, nullptr) != 0) controller_ = terminal_ = -1;
}

PseudoTerminal::~PseudoTerminal() {
  if (controller_ >= 0) ::close(controller_);
  if (terminal_ >= 0) ::close(terminal_);
}

// The terminal side must go first: while a descriptor for it stays open anywhere, read waits for
// more after the last byte instead of failing.
std::string PseudoTerminal::close_and_drain() {
  if (terminal_ >= 0) ::close(terminal_);
  terminal_ = -1;
  std::string out;
  char buffer[4096];
  while (controller_ >= 0) {
    const ssize_t n = ::read(controller_, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once nothing holds the terminal side
    }
  }
  return out;
}

}  // namespace testrun::platform
