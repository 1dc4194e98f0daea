#pragma once
// The fallback terminal when no description can be found: it keeps the colour state and
// sets it as the console's colours when the output is a terminal, and does nothing visible
// otherwise (no escape bytes in a redirected output).
#include <cstdint>

#include "testrun/terminal/terminal.hpp"

namespace testrun::terminal {

class ConsoleAttributeTerminal final : public Terminal {
public:
  // The defaults are the console's current attributes, white on black when they cannot be
  // queried (output redirected, or a system without console attributes).
  explicit ConsoleAttributeTerminal(int fd);

  platform::IoStatus write(std::string_view bytes) override;
  platform::IoStatus flush() override;
  // Records the colour and applies it; always true.
  platform::Expected<bool, platform::IoError> set_foreground(std::uint32_t colour) override;
  // Returns to the default colours and applies them; always true.
  platform::Expected<bool, platform::IoError> reset_colours() override;

  std::uint32_t default_foreground() const { return default_foreground_; }
  std::uint32_t default_background() const { return default_background_; }
  std::uint32_t foreground() const { return foreground_; }
  std::uint32_t background() const { return background_; }

private:
  void apply();

  int fd_;
  bool on_terminal_;  // asked once: whether the descriptor is a terminal does not change
  std::uint32_t default_foreground_ = WHITE;
  std::uint32_t default_background_ = BLACK;
  std::uint32_t foreground_ = WHITE;
  std::uint32_t background_ = BLACK;
};

}  // namespace testrun::terminal
