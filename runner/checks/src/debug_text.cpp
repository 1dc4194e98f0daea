#include "testrun/debug_text.hpp"

#include <charconv>
#include <cstdint>
#include <exception>
#include <locale>
#include <optional>
#include <sstream>
#include <string_view>

#include "testrun/text/unicode.hpp"
#include "testrun/text/utf16.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::detail {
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

template <std::floating_point T>
std::string shortest_text(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (result.ec != std::errc()) return "?";
  return std::string(buffer, result.ptr);
}

std::string& target(void* out) { return *static_cast<std::string*>(out); }

// The type's name in a signature "... [with T = {name}; ...]" or "... [T = {name}]".
std::string_view type_name_in(std::string_view signature) {
  const std::size_t from = signature.find("T = ");
  if (from == std::string_view::npos) return "?";
  const std::size_t start = from + 4;
  std::size_t end = signature.find(';', start);
  if (end == std::string_view::npos) end = signature.rfind(']');
  if (end == std::string_view::npos || end < start) return "?";
  return signature.substr(start, end - start);
}

template <class Number>
void append_number(std::string& out, Number value, int base = 10) {
  char digits[48];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, base);
  out.append(digits, result.ptr);
}

}  // namespace

// The library's side of DebugWriter: the one place writers are made.
struct DebugWriterAccess {
  static void write(std::string& out, ValueRef value) {
    DebugWriter writer(&out);
    value.write(writer, value.value);
  }
};

void DebugWriter::raw(const char* bytes, std::size_t size) { target(out_).append(bytes, size); }

void DebugWriter::text(const char* data, std::size_t size) {
  target(out_) += quoted(code_points_of(std::string_view(data, size)), '"');
}

void DebugWriter::text(const char8_t* data, std::size_t size) { text(reinterpret_cast<const char*>(data), size); }

void DebugWriter::text(const char16_t* data, std::size_t size) {
  const std::string utf8 = text::utf8_from_utf16(std::u16string_view(data, size));
  text(utf8.data(), utf8.size());
}

void DebugWriter::text(const char32_t* data, std::size_t size) {
  // Surrogates are no scalar values: shown as U+FFFD, as in ill-formed UTF-8.
  std::u32string code_points(data, size);
  for (char32_t& c : code_points) {
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  }
  target(out_) += quoted(code_points, '"');
}

void DebugWriter::text(const wchar_t* data, std::size_t size) {
  if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
    text(reinterpret_cast<const char16_t*>(data), size);
  } else {
    text(reinterpret_cast<const char32_t*>(data), size);
  }
}

void DebugWriter::boolean(bool value) { target(out_) += value ? "true" : "false"; }
void DebugWriter::integer(long long value) { append_number(target(out_), value); }
void DebugWriter::integer(unsigned long long value) { append_number(target(out_), value); }
#if defined(__SIZEOF_INT128__)
// std::to_chars takes 128-bit integers only in the GNU dialects: in parts of 19 digits.
void DebugWriter::integer(kinds::uint128 value) {
  constexpr unsigned long long PART = 10000000000000000000ULL;  // 10^19
  std::string& out = target(out_);
  if (value < PART) {
    append_number(out, static_cast<unsigned long long>(value));
    return;
  }
  integer(value / PART);
  char digits[20];
  const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long long>(value % PART));
  out.append(19 - static_cast<std::size_t>(result.ptr - digits), '0');
  out.append(digits, result.ptr);
}

void DebugWriter::integer(kinds::int128 value) {
  if (value >= 0) {
    integer(static_cast<kinds::uint128>(value));
    return;
  }
  target(out_) += '-';
  integer(kinds::uint128{0} - static_cast<kinds::uint128>(value));
}
#endif
void DebugWriter::floating(float value) { target(out_) += shortest_text(value); }
void DebugWriter::floating(double value) { target(out_) += shortest_text(value); }
void DebugWriter::floating(long double value) { target(out_) += shortest_text(value); }

void DebugWriter::code_unit(char unit) {
  const auto byte = static_cast<unsigned char>(unit);
  if (byte < 0x80) {
    character(byte);
    return;
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string& out = target(out_);
  out += "'\\x";
  out += HEX[byte >> 4];
  out += HEX[byte & 0xF];
  out += '\'';
}

void DebugWriter::character(char32_t c) { target(out_) += quoted(std::u32string_view(&c, 1), '\''); }

void DebugWriter::address(__UINTPTR_TYPE__ address) {
  std::string& out = target(out_);
  out += "0x";
  append_number(out, address, 16);
}

void DebugWriter::streamed(void (*write)(std::ostream&, const void*), const void* value) {
  // A test may have changed the global locale; numbers are shown the same either way.
  std::ostringstream out;
  out.imbue(std::locale::classic());
  try {
    write(out, value);
  } catch (...) {
    target(out_) += "{operator<< threw}";
    return;
  }
  target(out_) += std::move(out).str();
}

void DebugWriter::missing(const char* signature) {
  const std::string_view name = type_name_in(signature);
  // std::nullopt has no members to tell it by; its name does.
  if (name == "std::nullopt_t" || name == "const std::nullopt_t") {
    target(out_) += "None";
    return;
  }
  std::string& out = target(out_);
  out += "{no debug text: ";
  out += name;
  out += '}';
}

}  // namespace testrun::detail

namespace testrun {

std::string text_of(detail::ValueRef value) {
  std::string out;
  detail::DebugWriterAccess::write(out, value);
  return out;
}

void append_text_of(std::string& out, detail::ValueRef value) { detail::DebugWriterAccess::write(out, value); }

}  // namespace testrun
