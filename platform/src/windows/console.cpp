#include "testrun/platform/console.hpp"

#include <windows.h>

#include "handles.hpp"

namespace testrun::platform {

std::optional<std::uint16_t> console_text_attributes(int descriptor) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(handle_of(descriptor), &info)) return std::nullopt;
  return static_cast<std::uint16_t>(info.wAttributes & 0xFF);
}

void set_console_text_attributes(int descriptor, std::uint16_t attributes, std::uint16_t) {
  // The console restores nothing by itself: the caller's defaults are the attributes it read.
  (void)SetConsoleTextAttribute(handle_of(descriptor), attributes);
}

}  // namespace testrun::platform
