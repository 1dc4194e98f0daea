#include "testrun/checks/debug_text.hpp"

#include <cstdint>

#include "testrun/text/unicode.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::checks {
namespace {

// Printable means visible: every general category but the controls, format characters,
// surrogates, private use, unassigned code points and separators, except the plain space.
// A no-break space or a line separator in a failure message would look like a space or
// break the line, hiding the very difference the message is meant to show.
bool is_printable(char32_t c) {
  if (c == U' ') return true;
  switch (text::general_category(c)) {
    case text::GeneralCategory::Control:
    case text::GeneralCategory::Format:
    case text::GeneralCategory::Surrogate:
    case text::GeneralCategory::PrivateUse:
    case text::GeneralCategory::Unassigned:
    case text::GeneralCategory::SpaceSeparator:
    case text::GeneralCategory::LineSeparator:
    case text::GeneralCategory::ParagraphSeparator:
      return false;
    default:
      return true;
  }
}

void append_hex_escape(std::string& out, std::uint32_t c) {
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof digits, c, 16);
  out += "\\u{";
  out.append(digits, result.ptr);
  out += '}';
}

}  // namespace

std::string debug_text(std::string_view text) {
  const std::string valid = text::lossy_utf8(text);
  std::string out;
  out.reserve(valid.size() + 2);
  out += '"';
  for (std::size_t at = 0; at < valid.size();) {
    const std::size_t from = at;
    const char32_t c = text::next_scalar(valid, at);
    switch (c) {
      case 0:
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (is_printable(c)) {
          out.append(valid, from, at - from);
        } else {
          append_hex_escape(out, c);
        }
    }
  }
  out += '"';
  return out;
}

std::string debug_text(bool value) { return value ? "true" : "false"; }

std::string assertion_failure_text(std::string_view expression) {
  std::string out = "assertion failed: ";
  out += expression;
  return out;
}

std::string comparison_failure_text(std::string_view op, std::string_view left_text, std::string_view right_text,
                                    std::optional<std::string_view> message) {
  std::string out = "assertion `left ";
  out += op;
  out += " right` failed";
  if (message) {
    out += ": ";
    out += *message;
  }
  out += "\n  left: ";
  out += left_text;
  out += "\n right: ";
  out += right_text;
  return out;
}

std::string index_failure_text(std::size_t length, std::size_t index) {
  return "index out of bounds: the len is " + debug_text(length) + " but the index is " + debug_text(index);
}

}  // namespace testrun::checks
