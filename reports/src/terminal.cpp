#include "reports/terminal.hpp"

#include "platform/standard_streams.hpp"

#include "reports/internal/capability_terminal.hpp"
#include "reports/internal/console_attribute_terminal.hpp"
#include "reports/internal/terminfo.hpp"

namespace reports {

std::unique_ptr<Terminal> open_terminal(int fd) {
  if (auto description = obtain_terminal_description()) {
    return std::make_unique<CapabilityTerminal>(fd, std::move(*description));
  }
  return std::make_unique<ConsoleAttributeTerminal>(fd);
}

std::unique_ptr<Terminal> open_stdout_terminal() { return open_terminal(platform::standard_output); }

}  // namespace reports
