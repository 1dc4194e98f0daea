#include "testrun/platform/console.hpp"

#include <string>

#include "testrun/platform/standard_streams.hpp"

// This system has no console attributes: the stand-in shows them on the terminal with the
// equivalent ANSI escapes.
namespace testrun::platform {
namespace {

// Palette colour of attribute bits (blue 1, green 2, red 4, intensity 8).
unsigned palette_colour(unsigned bits) {
  static constexpr unsigned COLOUR_OF_BITS[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return COLOUR_OF_BITS[bits & 7U] + ((bits & 8U) != 0 ? 8U : 0U);
}

// The SGR parameter for a palette colour: normal (base..base+7) or bright (bright_base..).
std::string sgr_colour(unsigned colour, unsigned base, unsigned bright_base) {
  return std::to_string(colour < 8 ? base + colour : bright_base + (colour - 8));
}

}  // namespace

std::optional<std::uint16_t> console_text_attributes(int) { return std::nullopt; }

void set_console_text_attributes(int descriptor, std::uint16_t attributes, std::uint16_t defaults) {
  std::string sequence;
  if (attributes == defaults) {
    sequence = "\x1b[0m";
  } else {
    sequence = "\x1b[" + sgr_colour(palette_colour(attributes & 0x0FU), 30, 90);
    if ((attributes & 0xF0U) != (defaults & 0xF0U)) {
      sequence += ";" + sgr_colour(palette_colour((attributes >> 4) & 0x0FU), 40, 100);
    }
    sequence += "m";
  }
  // Like a refused attribute change, a failed write changes nothing the caller could act on.
  (void)write_all(descriptor, sequence);
}

}  // namespace testrun::platform
