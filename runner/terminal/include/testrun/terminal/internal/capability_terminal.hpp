#pragma once
// A terminal that colours by writing the escape strings of a terminal description.
#include <cstdint>
#include <span>

#include "testrun/terminal/internal/terminfo.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::terminal {

class CapabilityTerminal final : public Terminal {
public:
  // Writes to the descriptor; the colour count is "colors" when both "setaf" and "setab"
  // are present, else 0.
  CapabilityTerminal(int fd, TerminalDescription description);

  platform::IoStatus write(std::string_view bytes) override;
  platform::IoStatus flush() override;
  // Writes "setaf" for the colour (a bright colour the terminal lacks dims to its normal
  // form); false and nothing written when the colour is not available.
  platform::Expected<bool, platform::IoError> set_foreground(std::uint32_t colour) override;
  // Writes the first present of "sgr0", "sgr", "op"; false when none is.
  platform::Expected<bool, platform::IoError> reset_colours() override;

  std::uint32_t colour_count() const { return colour_count_; }
  const TerminalDescription& description() const { return description_; }

private:
  platform::Expected<bool, platform::IoError> write_expansion(std::string_view capability,
                                                              std::span<const std::int32_t> params);

  int fd_;
  TerminalDescription description_;
  std::uint32_t colour_count_;
};

}  // namespace testrun::terminal
