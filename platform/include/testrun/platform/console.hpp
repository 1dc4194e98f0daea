#pragma once
// The console's colours, numbered as the 16-colour palette numbers them: black 0, red 1,
// green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7, and 8-15 the bright form of each.
// Each system turns them into what its console speaks.
#include <cstdint>
#include <optional>

namespace testrun::platform {

struct ConsoleColours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const ConsoleColours&, const ConsoleColours&) = default;
};

// The colours the console behind the descriptor shows text in now, or nothing when the
// descriptor is not a console or the system cannot tell.
std::optional<ConsoleColours> console_colours(int descriptor);

// Text written from now on shows in `colours` on the console behind the descriptor, which
// must be a terminal (see is_terminal); a change the system refuses is ignored. `own` are
// the colours the caller takes for the console's own. A console that keeps colours (Windows)
// is simply given `colours`; where escape sequences stand in for them, returning to `own` is
// the terminal's reset (which also restores colours nobody could query), and a background
// equal to its own is left alone.
void set_console_colours(int descriptor, ConsoleColours colours, ConsoleColours own);

}  // namespace testrun::platform
