/*
 * Turns colour requests into escape strings: each request looks up a named string in the stored
 * description, has it expanded, and writes the resulting bytes to the descriptor at once. The
 * colour count is worked out once, at construction, and bounds what set_foreground accepts. A
 * malformed string comes back as an invalid-data error, through the same channel as a failed
 * write.
 */
#include "testrun/terminal/internal/capability_terminal.hpp"

#include <array>
#include <utility>

#include "testrun/terminal/internal/expand.hpp"

namespace testrun::terminal {
namespace {

std::uint32_t count_colours(const TerminalDescription& description) {
  if (!description.strings.contains("setaf") || !description.strings.contains("setab")) return 0;
  const auto colors = description.numbers.find("colors");
  return colors == description.numbers.end() ? 0 : colors->second;
}

}  // namespace

// The count is taken from the member, since the parameter has already been moved from; this relies
// on description_ being declared before colour_count_.
CapabilityTerminal::CapabilityTerminal(int fd, TerminalDescription description)
    : fd_(fd), description_(std::move(description)), colour_count_(count_colours(description_)) {}

platform::IoStatus CapabilityTerminal::write(std::string_view bytes) { return platform::write_all(fd_, bytes); }

// Writes go straight to the descriptor; nothing is held back.
platform::IoStatus CapabilityTerminal::flush() { return std::nullopt; }

platform::Expected<bool, platform::IoError> CapabilityTerminal::write_expansion(std::string_view capability,
                                                                                std::span<const std::int32_t> params) {
  auto bytes = expand_capability(capability, params);
  if (!bytes) return platform::Unexpected<platform::IoError>(platform::invalid_data(std::move(bytes.error())));
  if (auto error = write(*bytes)) return platform::Unexpected<platform::IoError>(std::move(*error));
  return true;
}

platform::Expected<bool, platform::IoError> CapabilityTerminal::set_foreground(std::uint32_t colour) {
  // With 8 colours, 9 becomes 1; with 16, 9 is below the count and stays 9.
  if (colour >= colour_count_ && colour >= 8 && colour < 16) colour -= 8;
  const auto setaf = description_.strings.find("setaf");
  if (colour >= colour_count_ || setaf == description_.strings.end()) return false;
  const std::array<std::int32_t, 1> params{static_cast<std::int32_t>(colour)};
  return write_expansion(setaf->second, params);
}

platform::Expected<bool, platform::IoError> CapabilityTerminal::reset_colours() {
  for (const char* name : {"sgr0", "sgr", "op"}) {
    if (const auto found = description_.strings.find(name); found != description_.strings.end()) {
      // With no parameters given, any %p in the string reads 0.
      return write_expansion(found->second, {});
    }
  }
  return false;
}

}  // namespace testrun::terminal
