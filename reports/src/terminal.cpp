#include "reports/terminal.hpp"

#include <unistd.h>

#include "reports/capability_terminal.hpp"
#include "reports/console_attribute_terminal.hpp"
#include "reports/terminfo.hpp"

namespace reports {

std::unique_ptr<Terminal> open_terminal(int fd) {
  if (auto description = obtain_terminal_description()) {
    return std::make_unique<CapabilityTerminal>(fd, std::move(*description));
  }
  return std::make_unique<ConsoleAttributeTerminal>(fd);
}

std::unique_ptr<Terminal> open_stdout_terminal() { return open_terminal(STDOUT_FILENO); }

}  // namespace reports
