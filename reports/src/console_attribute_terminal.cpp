#include "reports/console_attribute_terminal.hpp"

#include <string>

#include "platform/console.hpp"

namespace reports {
namespace {

constexpr std::uint16_t COLOUR_BITS[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::uint16_t colour_bits(std::uint32_t colour) {
  return static_cast<std::uint16_t>(COLOUR_BITS[colour % 8] | (colour >= 8 ? 0x08U : 0U));
}

// The SGR parameter for a palette colour: normal (base..base+7) or bright (bright_base..).
std::string sgr_colour(std::uint32_t colour, unsigned base, unsigned bright_base) {
  const unsigned c = static_cast<unsigned>(colour % 16);
  return std::to_string(c < 8 ? base + c : bright_base + (c - 8));
}

}  // namespace

std::uint16_t console_attribute(std::uint32_t foreground, std::uint32_t background) {
  return static_cast<std::uint16_t>(colour_bits(foreground) | (colour_bits(background) << 4));
}

ConsoleAttributeTerminal::ConsoleAttributeTerminal(int fd) : fd_(fd), on_terminal_(platform::is_terminal(fd)) {}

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
  std::string sequence;
  if (foreground_ == default_foreground_ && background_ == default_background_) {
    // The defaults were assumed, not queried: the terminal's own reset restores the real ones.
    sequence = "\x1b[0m";
  } else {
    sequence = "\x1b[" + sgr_colour(foreground_, 30, 90);
    if (background_ != default_background_) sequence += ";" + sgr_colour(background_, 40, 100);
    sequence += "m";
  }
  (void)platform::write_all(fd_, sequence);
}

}  // namespace reports
