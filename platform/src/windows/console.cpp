#include "testrun/platform/console.hpp"

#include <windows.h>

#include "handles.hpp"

namespace testrun::platform {
namespace {

// The console keeps colours as attribute bits: blue 1, green 2, red 4 and intensity 8 for
// the foreground, the same shifted by four for the background.
constexpr WORD BITS_OF_COLOUR[8] = {0,
                                    FOREGROUND_RED,
                                    FOREGROUND_GREEN,
                                    FOREGROUND_RED | FOREGROUND_GREEN,
                                    FOREGROUND_BLUE,
                                    FOREGROUND_RED | FOREGROUND_BLUE,
                                    FOREGROUND_GREEN | FOREGROUND_BLUE,
                                    FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE};

WORD attribute_bits(std::uint8_t colour) {
  return static_cast<WORD>(BITS_OF_COLOUR[colour % 8] | (colour >= 8 ? FOREGROUND_INTENSITY : 0));
}

std::uint8_t palette_colour(WORD bits) {
  for (std::uint8_t colour = 0; colour < 8; ++colour) {
    if (BITS_OF_COLOUR[colour] == (bits & 7U)) return static_cast<std::uint8_t>(colour + ((bits & 8U) != 0 ? 8 : 0));
  }
  return 0;
}

}  // namespace

std::optional<ConsoleColours> console_colours(int descriptor) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle_of(descriptor), &info)) return std::nullopt;
  return ConsoleColours{palette_colour(info.wAttributes & 0x0FU), palette_colour((info.wAttributes >> 4) & 0x0FU)};
}

// The console restores nothing by itself, so it is given every colour, its own ones too.
void set_console_colours(int descriptor, ConsoleColours colours, ConsoleColours) {
  const auto attributes =
      static_cast<WORD>(attribute_bits(colours.foreground) | attribute_bits(colours.background) << 4);
  (void)SetConsoleTextAttribute(handle_of(descriptor), attributes);
}

}  // namespace testrun::platform
