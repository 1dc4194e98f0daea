#include "testrun/terminal/internal/console_attribute_terminal.hpp"

#include "testrun/platform/console.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::terminal {
namespace {

constexpr std::uint16_t COLOUR_BITS[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint16_t colour_bits(std::uint32_t colour) {
  return static_cast<std::uint16_t>(COLOUR_BITS[colour % 8] | (colour >= 8 ? 0x08U : 0U));
}

// The palette colour of four attribute bits: the inverse of colour_bits.
std::uint32_t palette_colour(unsigned bits) {
  static constexpr std::uint32_t COLOUR_OF_BITS[8] = {BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, YELLOW, WHITE};
  return COLOUR_OF_BITS[bits & 7U] + ((bits & 8U) != 0 ? 8U : 0U);
}

}  // namespace

std::uint16_t console_attribute(std::uint32_t foreground, std::uint32_t background) {
  return static_cast<std::uint16_t>(colour_bits(foreground) | (colour_bits(background) << 4));
}

ConsoleAttributeTerminal::ConsoleAttributeTerminal(int fd) : fd_(fd), on_terminal_(platform::is_terminal(fd)) {
  if (const auto attributes = platform::console_text_attributes(fd)) {
    default_foreground_ = palette_colour(*attributes & 0x0FU);
    default_background_ = palette_colour((*attributes >> 4) & 0x0FU);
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
  platform::set_console_text_attributes(fd_, console_attribute(foreground_, background_),
                                        console_attribute(default_foreground_, default_background_));
}

}  // namespace testrun::terminal
