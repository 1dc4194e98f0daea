#pragma once
// The console's text attributes: the colour bits of foreground (bits 0-3) and background
// (bits 4-7) as the Windows console keeps them (blue 1, green 2, red 4, intensity 8).
#include <cstdint>
#include <optional>

namespace testrun::platform {

// The current text attributes of the console behind the descriptor, or nothing when the
// descriptor is not a console or the system cannot tell.
std::optional<std::uint16_t> console_text_attributes(int descriptor);

// Sets the text attributes of the console behind the descriptor, which must be a terminal
// (see is_terminal). A change the system refuses is ignored. `defaults` are the attributes
// the caller treats as the console's own: where the system has no console attributes and
// stands in with escape sequences, returning to them is the terminal's own reset, which
// also restores colours the caller could not query.
void set_console_text_attributes(int descriptor, std::uint16_t attributes, std::uint16_t defaults);

}  // namespace testrun::platform
