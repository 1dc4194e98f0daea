/*
 * Assembles one JSON object as a line of text. Each value method first calls key(), which places
 * the comma and the name, then appends the value and returns the object so that calls can be
 * chained. Strings are escaped on the way in, and invalid UTF-8 is replaced first.
 */
#include "testrun/reports/internal/json_writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "testrun/reports/internal/format.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::reports {
namespace {

// Needs valid UTF-8. Unescaped stretches are copied whole: for "a", a line feed and "b", the loop
// appends "a" and the escape at index 1, sets run_start to 2, and the last append adds "b".
void append_escaped_valid(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char* escape = nullptr;
    switch (byte) {
      case 0x22:
        escape = "\\\"";
        break;
      case 0x5C:
        escape = "\\\\";
        break;
      case 0x08:
        escape = "\\b";
        break;
      case 0x09:
        escape = "\\t";
        break;
      case 0x0A:
        escape = "\\n";
        break;
      case 0x0C:
        escape = "\\f";
        break;
      case 0x0D:
        escape = "\\r";
        break;
      default:
        break;
    }
    // Bytes from 0x80 up belong to multi-byte characters and pass unchanged. 0x7F is escaped too,
    // although JSON does not demand it.
    if (escape == nullptr && byte >= 0x20 && byte != 0x7F) continue;
    out.append(text.substr(run_start, i - run_start));
    run_start = i + 1;
    if (escape != nullptr) {
      out += escape;
    } else {
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 0x0F];
    }
  }
  out.append(text.substr(run_start));
}

}  // namespace

void append_json_escaped(std::string& out, std::string_view bytes) {
  if (text::is_valid_utf8(bytes)) {
    append_escaped_valid(out, bytes);
  } else {
    append_escaped_valid(out, text::lossy_utf8(bytes));
  }
}

JsonLine& JsonLine::text(std::string_view name, std::string_view value) {
  key(name);
  line_ += '"';
  append_json_escaped(line_, value);
  line_ += '"';
  return *this;
}

JsonLine& JsonLine::number(std::string_view name, std::uint64_t value) {
  key(name);
  // The largest 64-bit value has 20 digits, so the conversion always fits.
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  line_.append(buffer.data(), result.ptr);
  return *this;
}

JsonLine& JsonLine::decimal(std::string_view name, double value) {
  key(name);
  // "inf" or "nan" would make the whole line unreadable to every consumer.
  line_ += std::isfinite(value) ? shortest_decimal(value) : std::string("null");
  return *this;
}

JsonLine& JsonLine::boolean(std::string_view name, bool value) {
  key(name);
  line_ += value ? "true" : "false";
  return *this;
}

std::string JsonLine::finish() {
  line_ += " }\n";
  // Moves the text out, so a JsonLine can be finished only once and must not be added to
  // afterwards.
  return std::move(line_);
}

void JsonLine::key(std::string_view name) {
  // The separator goes before each key but the first, so finish() has no trailing comma to remove.
  if (!first_) line_ += ", ";
  first_ = false;
  line_ += '"';
  append_json_escaped(line_, name);
  line_ += "\": ";
}

}  // namespace testrun::reports
