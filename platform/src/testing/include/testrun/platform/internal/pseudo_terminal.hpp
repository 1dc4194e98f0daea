#pragma once
// A pseudo-terminal pair: a writer gets the terminal side, the test reads the other.
#include <string>

namespace testrun::platform {

class PseudoTerminal {
public:
  PseudoTerminal();  // opens the pair; see is_open
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool is_open() const { return controller_ >= 0 && terminal_ >= 0; }
  // The terminal side, for writers (is_terminal is true for it).
  int terminal_descriptor() const { return terminal_; }
  // Closes the terminal side and returns everything it showed.
  std::string close_and_drain();

private:
  int controller_ = -1;
  int terminal_ = -1;
};

}  // namespace testrun::platform
