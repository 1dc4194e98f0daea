/*
 * Chooses how a descriptor gets coloured. The choice rests on the process's environment and not on
 * the descriptor, so redirected output can get the escape-writing terminal too; lookup errors
 * never reach the caller.
 */
#include "testrun/terminal/terminal.hpp"

#include "testrun/platform/standard_streams.hpp"

#include "testrun/terminal/internal/capability_terminal.hpp"
#include "testrun/terminal/internal/console_attribute_terminal.hpp"
#include "testrun/terminal/internal/terminfo.hpp"

namespace testrun::terminal {

std::unique_ptr<Terminal> open_terminal(int fd) {
  if (auto description = obtain_terminal_description()) {
    return std::make_unique<CapabilityTerminal>(fd, std::move(*description));
  }
  return std::make_unique<ConsoleAttributeTerminal>(fd);
}

std::unique_ptr<Terminal> open_stdout_terminal() { return open_terminal(platform::standard_output); }

}  // namespace testrun::terminal
