#include "testrun/platform/internal/pseudo_terminal.hpp"

namespace testrun::platform {

// A console is what a terminal is here, and a test cannot open one as a pair; is_open
// tells the caller.
PseudoTerminal::PseudoTerminal() = default;

PseudoTerminal::~PseudoTerminal() = default;

std::string PseudoTerminal::close_and_drain() { return {}; }

}  // namespace testrun::platform
