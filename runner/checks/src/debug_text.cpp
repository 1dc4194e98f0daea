#include "testrun/checks/debug_text.hpp"

#include <cstdint>
#include <exception>
#include <locale>
#include <optional>
#include <sstream>

#include "testrun/text/unicode.hpp"
#include "testrun/text/utf16.hpp"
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

// A code point above U+10FFFF has no UTF-8; it stands for itself as an escape.
constexpr char32_t MAX_CODE_POINT = 0x10FFFF;

// The escape of one character inside quotes of kind `quote`, or nothing when it is shown as
// it is.
std::optional<std::string_view> escape_of(char32_t c, char quote) {
  switch (c) {
    case 0:
      return "\\0";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\\':
      return "\\\\";
    case '"':
      if (quote == '"') return "\\\"";
      return std::nullopt;
    case '\'':
      if (quote == '\'') return "\\'";
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// Code points between quotes, each shown as it is or by its escape.
std::string quoted(std::u32string_view code_points, char quote) {
  std::string out(1, quote);
  for (const char32_t c : code_points) {
    if (const auto escape = escape_of(c, quote)) {
      out += *escape;
    } else if (c <= MAX_CODE_POINT && is_printable(c)) {
      text::append_utf8(out, c);
    } else {
      append_hex_escape(out, c);
    }
  }
  out += quote;
  return out;
}

std::u32string code_points_of(std::string_view utf8) {
  const std::string valid = text::lossy_utf8(utf8);
  std::u32string out;
  for (std::size_t at = 0; at < valid.size();) out += text::next_scalar(valid, at);
  return out;
}

template <class Char>
std::basic_string_view<Char> view_of(const Char* text) {
  return text == nullptr ? std::basic_string_view<Char>() : std::basic_string_view<Char>(text);
}

template <std::floating_point T>
std::string shortest_text(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string debug_text(const char* text) {
  if (text == nullptr) return "nullptr";
  return debug_text(std::string_view(text));
}

std::string debug_text(std::u8string_view text) {
  return debug_text(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::string debug_text(std::u16string_view text) { return debug_text(text::utf8_from_utf16(text)); }

std::string debug_text(std::u32string_view text) {
  // Surrogates are no scalar values: shown as U+FFFD, as in ill-formed UTF-8.
  std::u32string code_points(text);
  for (char32_t& c : code_points) {
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  }
  return quoted(code_points, '"');
}

std::string debug_text(std::wstring_view text) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    return debug_text(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
  } else {
    return debug_text(std::u32string_view(reinterpret_cast<const char32_t*>(text.data()), text.size()));
  }
}

std::string debug_text(const char8_t* text) { return text == nullptr ? "nullptr" : debug_text(view_of(text)); }
std::string debug_text(const char16_t* text) { return text == nullptr ? "nullptr" : debug_text(view_of(text)); }
std::string debug_text(const char32_t* text) { return text == nullptr ? "nullptr" : debug_text(view_of(text)); }
std::string debug_text(const wchar_t* text) { return text == nullptr ? "nullptr" : debug_text(view_of(text)); }

namespace debug_detail {

std::string bool_text(bool value) { return value ? "true" : "false"; }

std::string float_text(float value) { return shortest_text(value); }
std::string float_text(double value) { return shortest_text(value); }
std::string float_text(long double value) { return shortest_text(value); }

std::string code_unit_text(char unit) {
  const auto byte = static_cast<unsigned char>(unit);
  if (byte < 0x80) return code_point_text(byte);
  static constexpr char HEX[] = "0123456789abcdef";
  return std::string("'\\x") + HEX[byte >> 4] + HEX[byte & 0xF] + "'";
}

std::string code_point_text(char32_t c) { return quoted(std::u32string_view(&c, 1), '\''); }

std::string address_text(std::uintptr_t address) {
  char digits[2 * sizeof address];
  const auto result = std::to_chars(digits, digits + sizeof digits, address, 16);
  return "0x" + std::string(digits, result.ptr);
}

std::string streamed_text(void (*write)(std::ostream&, const void*), const void* value) {
  // A test may have changed the global locale; numbers are shown the same either way.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  try {
    write(out, value);
  } catch (...) {
    return "{operator<< threw}";
  }
  return std::move(out).str();
}

std::string missing_text(std::string_view type_name) { return "{no debug text: " + std::string(type_name) + "}"; }

}  // namespace debug_detail

std::string debug_text(std::string_view text) { return quoted(code_points_of(text), '"'); }

std::string assertion_failure_text(std::string_view expression) {
  std::string out = "assertion failed: ";
  out += expression;
  return out;
}

std::string check_failure_text(std::string_view condition, std::string_view left_text, std::string_view right_text,
                               std::optional<std::string_view> message) {
  std::string out = "assertion `";
  out += condition;
  out += "` failed";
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

std::string comparison_failure_text(std::string_view op, std::string_view left_text, std::string_view right_text,
                                    std::optional<std::string_view> message) {
  return check_failure_text("left " + std::string(op) + " right", left_text, right_text, message);
}

std::string index_failure_text(std::size_t length, std::size_t index) {
  return "index out of bounds: the len is " + debug_text(length) + " but the index is " + debug_text(index);
}

}  // namespace testrun::checks
