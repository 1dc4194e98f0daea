#include "reports/terminal.hpp"

#include <unistd.h>

namespace reports {

std::unique_ptr<Terminal> open_stdout_terminal() { return std::make_unique<PlainTerminal>(STDOUT_FILENO); }

}  // namespace reports
