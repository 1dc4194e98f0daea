/*
 * Chooses how a descriptor's terminal is driven: by a terminal description when one is obtained,
 * otherwise by console attributes.
 */
#include "testrun/reports/terminal.hpp"

#include "testrun/platform/standard_streams.hpp"

#include "testrun/reports/internal/capability_terminal.hpp"
#include "testrun/reports/internal/console_attribute_terminal.hpp"
#include "testrun/reports/internal/terminfo.hpp"

namespace testrun::reports {

std::unique_ptr<Terminal> open_terminal(int fd) {
  // The lookup takes no descriptor, so fd plays no part in the choice.
  if (auto description = obtain_terminal_description()) {
    return std::make_unique<CapabilityTerminal>(fd, std::move(*description));
  }
  return std::make_unique<ConsoleAttributeTerminal>(fd);
}

std::unique_ptr<Terminal> open_stdout_terminal() { return open_terminal(platform::standard_output); }

}  // namespace testrun::reports
