// Any bytes given to the compiled-description reader yield a description or an error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "testrun/terminal/internal/capability_terminal.hpp"
#include "testrun/terminal/internal/terminfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto parsed = testrun::terminal::parse_terminfo(bytes);
  if (parsed.has_value()) {
    // Whatever a file holds, colouring with it must not crash either (writes go nowhere).
    testrun::terminal::CapabilityTerminal terminal(-1, std::move(*parsed));
    (void)terminal.set_foreground(2);
    (void)terminal.set_foreground(10);
    (void)terminal.reset_colours();
  }
  return 0;
}
