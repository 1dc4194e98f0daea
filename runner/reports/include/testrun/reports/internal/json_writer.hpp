#pragma once
// JSON syntax for the event stream: one object per line, written as "{ ", members
// separated by ", ", then " }" and a line feed. The sinks decide what goes in a line;
// this file only knows how to spell it.
#include <cstdint>
#include <string>
#include <string_view>

namespace testrun::reports {

// Appends the bytes as the inside of a JSON string (no quotes). Input that is not valid
// UTF-8 is first repaired with U+FFFD, so the result is always valid JSON. Quote,
// backslash, backspace, tab, line feed, form feed and carriage return get their short
// escapes; other bytes below 0x20 and 0x7F become a six-character escape in lower-case
// hex; every other byte, including all bytes of multi-byte sequences, is copied.
void append_json_escaped(std::string& out, std::string_view bytes);

// Builds one event line member by member, in the order the calls are made.
class JsonLine {
public:
  // "key": "escaped text".
  JsonLine& text(std::string_view key, std::string_view value);
  // "key": unsigned decimal.
  JsonLine& number(std::string_view key, std::uint64_t value);
  // "key": the shortest plain decimal (shortest_decimal of format.hpp); null for a value
  // JSON cannot hold (infinity, NaN).
  JsonLine& decimal(std::string_view key, double value);
  // "key": true or false.
  JsonLine& boolean(std::string_view key, bool value);

  // The complete line, " }" and the line feed included; the builder is spent afterwards.
  std::string finish();

private:
  void key(std::string_view name);

  std::string line_ = "{ ";
  bool first_ = true;
};

}  // namespace testrun::reports
