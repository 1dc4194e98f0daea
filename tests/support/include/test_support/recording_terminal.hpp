#pragma once
// An in-memory terminal for sink tests: records the bytes written, the colour switches
// (as markers such as "<green>ok<reset>") and whether anything is left unflushed; it can
// also start failing at a chosen call to prove that sinks stop and pass the error up.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "testrun/terminal/terminal.hpp"

namespace test_support {

using testrun::terminal::CYAN;
using testrun::terminal::GREEN;
using testrun::terminal::RED;
using testrun::terminal::Terminal;
using testrun::terminal::YELLOW;

struct Recording {
  std::string text;    // the bytes written, without colour markers
  std::string marked;  // the bytes with a marker for every colour switch
  bool unflushed = false;
  std::size_t calls = 0;                 // write, flush, set_foreground and reset_colours calls
  std::optional<std::size_t> fail_from;  // this call and every later one fails
  bool honours_colour = true;            // set_foreground/reset_colours report "done"
};

inline std::string colour_marker(std::uint32_t colour) {
  switch (colour) {
    case testrun::terminal::RED:
      return "<red>";
    case testrun::terminal::GREEN:
      return "<green>";
    case testrun::terminal::YELLOW:
      return "<yellow>";
    case testrun::terminal::CYAN:
      return "<cyan>";
    default:
      return "<colour " + std::to_string(colour) + ">";
  }
}

class RecordingTerminal final : public Terminal {
public:
  explicit RecordingTerminal(Recording& recording) : r_(recording) {}

  testrun::platform::IoStatus write(std::string_view bytes) override {
    if (auto error = next_call()) return error;
    r_.text += bytes;
    r_.marked += bytes;
    if (!bytes.empty()) r_.unflushed = true;
    return std::nullopt;
  }
  testrun::platform::IoStatus flush() override {
    if (auto error = next_call()) return error;
    r_.unflushed = false;
    return std::nullopt;
  }
  testrun::platform::Expected<bool, testrun::platform::IoError> set_foreground(std::uint32_t colour) override {
    if (auto error = next_call()) return testrun::platform::Unexpected(*error);
    r_.marked += colour_marker(colour);
    return r_.honours_colour;
  }
  testrun::platform::Expected<bool, testrun::platform::IoError> reset_colours() override {
    if (auto error = next_call()) return testrun::platform::Unexpected(*error);
    r_.marked += "<reset>";
    return r_.honours_colour;
  }

private:
  testrun::platform::IoStatus next_call() {
    const std::size_t index = r_.calls++;
    if (r_.fail_from && index >= *r_.fail_from) {
      return testrun::platform::IoError{std::error_code(EPIPE, std::system_category()), {}};
    }
    return std::nullopt;
  }

  Recording& r_;
};

inline std::unique_ptr<Terminal> recording_terminal(Recording& recording) {
  return std::make_unique<RecordingTerminal>(recording);
}

}  // namespace test_support
