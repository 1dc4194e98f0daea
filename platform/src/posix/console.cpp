#include "testrun/platform/console.hpp"

#include <string>

#include "testrun/platform/standard_streams.hpp"

// This system has no console colours to query or keep: the stand-in shows them on the
// terminal with the equivalent ANSI escapes.
namespace testrun::platform {
namespace {

// The SGR parameter for a palette colour: normal (base..base+7) or bright (bright_base..).
std::string sgr_colour(unsigned colour, unsigned base, unsigned bright_base) {
  return std::to_string(colour < 8 ? base + colour : bright_base + (colour - 8));
}

}  // namespace

std::optional<ConsoleColours> console_colours(int) { return std::nullopt; }

void set_console_colours(int descriptor, ConsoleColours colours, ConsoleColours own) {
  std::string sequence;
  if (colours == own) {
    sequence = "\x1b[0m";
  } else {
    sequence = "\x1b[" + sgr_colour(colours.foreground, 30, 90);
    if (colours.background != own.background) sequence += ";" + sgr_colour(colours.background, 40, 100);
    sequence += "m";
  }
  // Like a refused colour change, a failed write changes nothing the caller could act on.
  (void)write_all(descriptor, sequence);
}

}  // namespace testrun::platform
