#pragma once
// Everything a sink writes goes to standard output through a terminal object, which can
// also switch the foreground colour and reset the colours.
#include <cstdint>
#include <memory>
#include <string_view>

#include "testrun/platform/expected.hpp"
#include "testrun/platform/io_error.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::terminal {

// Palette numbers; 8..15 are the bright forms of 0..7.
enum Colour : std::uint32_t {
  BLACK = 0,
  RED = 1,
  GREEN = 2,
  YELLOW = 3,
  BLUE = 4,
  MAGENTA = 5,
  CYAN = 6,
  WHITE = 7,
};

class Terminal {
public:
  virtual ~Terminal() = default;
  // Writes every byte.
  virtual platform::IoStatus write(std::string_view bytes) = 0;
  virtual platform::IoStatus flush() = 0;
  // True when something was done.
  virtual platform::Expected<bool, platform::IoError> set_foreground(std::uint32_t colour) = 0;
  virtual platform::Expected<bool, platform::IoError> reset_colours() = 0;
};

// Writes straight to a file descriptor and never colours.
class PlainTerminal final : public Terminal {
public:
  explicit PlainTerminal(int fd) : fd_(fd) {}
  platform::IoStatus write(std::string_view bytes) override { return platform::write_all(fd_, bytes); }
  platform::IoStatus flush() override { return std::nullopt; }
  platform::Expected<bool, platform::IoError> set_foreground(std::uint32_t) override { return false; }
  platform::Expected<bool, platform::IoError> reset_colours() override { return false; }

private:
  int fd_;
};

// The terminal object for a descriptor: a CapabilityTerminal when a description of the
// terminal can be obtained (TERM, TERMINFO, TERMINFO_DIRS, MSYSCON), otherwise a
// ConsoleAttributeTerminal. Never null.
std::unique_ptr<Terminal> open_terminal(int fd);

// open_terminal for standard output.
std::unique_ptr<Terminal> open_stdout_terminal();

}  // namespace testrun::terminal
