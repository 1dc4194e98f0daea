#include "testrun/terminal/internal/console_attribute_terminal.hpp"

#include "testrun/platform/console.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::terminal {
namespace {

// The console has the palette's sixteen colours: a colour beyond them shows as the bright
// form of its colour modulo eight.
std::uint8_t console_colour(std::uint32_t colour) {
  return static_cast<std::uint8_t>(colour % 8 + (colour >= 8 ? 8 : 0));
}

platform::ConsoleColours console_colours(std::uint32_t foreground, std::uint32_t background) {
  return {console_colour(foreground), console_colour(background)};
}

}  // namespace

ConsoleAttributeTerminal::ConsoleAttributeTerminal(int fd) : fd_(fd), on_terminal_(platform::is_terminal(fd)) {
  if (const auto colours = platform::console_colours(fd)) {
    default_foreground_ = colours->foreground;
    default_background_ = colours->background;
  }
  foreground_ = default_foreground_;
  background_ = default_background_;
}

platform::IoStatus ConsoleAttributeTerminal::write(std::string_view bytes) { return platform::write_all(fd_, bytes); }

platform::IoStatus ConsoleAttributeTerminal::flush() { return std::nullopt; }

platform::Expected<bool, platform::IoError> ConsoleAttributeTerminal::set_foreground(std::uint32_t colour) {
  foreground_ = colour;
  apply();
  return true;
}

platform::Expected<bool, platform::IoError> ConsoleAttributeTerminal::reset_colours() {
  foreground_ = default_foreground_;
  background_ = default_background_;
  apply();
  return true;
}

// Like setting console attributes, the outcome is ignored: a refused change is no error.
void ConsoleAttributeTerminal::apply() {
  (void)flush();
  if (!on_terminal_) return;
  platform::set_console_colours(fd_, console_colours(foreground_, background_),
                                console_colours(default_foreground_, default_background_));
}

}  // namespace testrun::terminal
