#pragma once
// How checks show values in their failure messages.
//
// Customisation point: declare `std::string debug_text(const T&)` (or by value) in the
// namespace of your type T; argument-dependent lookup finds it, and it wins over every
// rule below. Check code calls `checks::debug_text_of(value)`, which picks the first rule
// that applies:
//
//   1. a `debug_text` overload: texts (std::string, std::string_view, C strings, and
//      their UTF-8, UTF-16, UTF-32 and wide forms) quoted and escaped; bool as
//      true/false; integers in decimal; floating values in their shortest round-trip
//      form; characters in single quotes, escaped like texts; pointers as 0x-prefixed
//      hexadecimal addresses or nullptr; std::optional as None or Some(...);
//      std::nullopt as None; std::vector as [...]; or yours;
//   2. an enumeration: its underlying value;
//   3. a type with `std::ostream& operator<<(std::ostream&, const T&)` found beside it:
//      what that writes, in the classic locale;
//   4. a range (begin()/end(), or a built-in array): [a, b, ...], so arrays, lists, sets
//      and maps (as their (key, value) pairs) read as sequences;
//   5. a tuple-like type (std::pair, std::tuple): (a, b, ...);
//   6. anything else: "{no debug text: TYPE}", so a check on such a type still compiles.
//
// The header stays light: <ostream> is only needed where a type's operator<< is written.
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace testrun::checks {

// The types of single characters; shown quoted, never as numbers. signed char and unsigned
// char are not among them: as int8_t and uint8_t they hold numbers.
template <class T>
concept character_type = std::same_as<T, char> || std::same_as<T, char8_t> || std::same_as<T, char16_t> ||
    std::same_as<T, char32_t> || std::same_as<T, wchar_t>;

// Integers shown in decimal: every integral type but bool and the characters.
template <class T>
concept integer_type = std::integral<T> && !std::same_as<T, bool> && !character_type<T>;

// In double quotes; \0 \t \n \r \" \\ for NUL, tab, line feed, carriage return, double quote
// and backslash; any other non-printable character (controls, format characters,
// unassigned and private-use code points, separators other than the space) as \u{hex} in
// lower case; everything else unchanged. Ill-formed UTF-8 is shown as U+FFFD.
std::string debug_text(std::string_view text);
inline std::string debug_text(const std::string& text) { return debug_text(std::string_view(text)); }
// A null C string is shown as nullptr.
std::string debug_text(const char* text);

// The other encodings, shown as their UTF-8 would be: ill-formed UTF-8 and unpaired
// surrogates as U+FFFD, code points above U+10FFFF as \u{hex}. wchar_t is UTF-16 on
// Windows, UTF-32 elsewhere.
std::string debug_text(std::u8string_view text);
std::string debug_text(std::u16string_view text);
std::string debug_text(std::u32string_view text);
std::string debug_text(std::wstring_view text);
std::string debug_text(const char8_t* text);
std::string debug_text(const char16_t* text);
std::string debug_text(const char32_t* text);
std::string debug_text(const wchar_t* text);

namespace debug_detail {
std::string bool_text(bool value);
std::string float_text(float value);
std::string float_text(double value);
std::string float_text(long double value);
std::string code_unit_text(char unit);
std::string code_point_text(char32_t c);
std::string address_text(std::uintptr_t address);
// Writes the value at `value` to a string stream through `write`, in the classic locale.
std::string streamed_text(void (*write)(std::ostream&, const void*), const void* value);
std::string missing_text(std::string_view type_name);
}  // namespace debug_detail

// Exactly bool: a template, so that nothing else converts to bool on its way here.
template <std::same_as<bool> T>
std::string debug_text(T value) {
  return debug_detail::bool_text(value);
}

// Decimal digits, with a leading minus sign for negative values.
template <integer_type T>
std::string debug_text(T value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The shortest text that reads back as the same value: 0.30000000000000004, 1e+100, -0,
// inf, nan.
template <std::floating_point T>
std::string debug_text(T value) {
  return debug_detail::float_text(value);
}

// In single quotes, escaped as in texts, with \' for the single quote: 'a', '\n', '\''. A
// char that is not ASCII is one byte of some encoding, shown as '\xe9'.
template <character_type T>
std::string debug_text(T c) {
  if constexpr (std::same_as<T, char> || std::same_as<T, char8_t>) {
    return debug_detail::code_unit_text(static_cast<char>(c));
  } else {
    return debug_detail::code_point_text(static_cast<char32_t>(c));
  }
}

// "0x" and the address in lower-case hexadecimal; nullptr when null. Character pointers
// are C strings (above).
template <class T>
requires(!character_type<std::remove_cv_t<T>>) std::string debug_text(T* pointer) {
  if (pointer == nullptr) return "nullptr";
  if constexpr (std::is_function_v<T>) {
    return debug_detail::address_text(reinterpret_cast<std::uintptr_t>(pointer));
  } else {
    return debug_detail::address_text(reinterpret_cast<std::uintptr_t>(static_cast<const volatile void*>(pointer)));
  }
}

inline std::string debug_text(std::nullptr_t) { return "nullptr"; }
inline std::string debug_text(std::nullopt_t) { return "None"; }

template <class T>
std::string debug_text_of(const T& value);

// "None" when absent, else "Some(" + the value's debug text + ")".
template <class T>
std::string debug_text(const std::optional<T>& value) {
  if (!value) return "None";
  return "Some(" + debug_text_of(*value) + ")";
}

// "[" + the elements' debug texts separated by ", " + "]".
template <class T>
std::string debug_text(const std::vector<T>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_text_of(values[i]);
  }
  return out + "]";
}

namespace debug_detail {

template <class T>
concept has_debug_text = requires(const T& value) {
  { debug_text(value) } -> std::convertible_to<std::string>;
};

// Only non-member operators are seen while std::ostream is incomplete, which is what a
// type's own operator<< is.
template <class T>
concept streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

// A range whose elements are of its own type (a path's are paths) would show itself
// forever.
template <class T>
concept iterable = requires(const T& values) {
  values.begin() != values.end();
  *values.begin();
}
&&!std::same_as<std::remove_cvref_t<decltype(*std::declval<const T&>().begin())>, T>;

template <class T>
concept tuple_like = requires {
  std::tuple_size<T>::value;
};

template <class T>
void write_streamed(std::ostream& out, const void* value) {
  out << *static_cast<const T*>(value);
}

// The type's name as the compiler spells it in this function's signature.
template <class T>
constexpr std::string_view type_name_of() {
  const std::string_view signature = __PRETTY_FUNCTION__;
  const std::size_t from = signature.find("T = ");
  if (from == std::string_view::npos) return "?";
  const std::size_t start = from + 4;
  std::size_t end = signature.find(';', start);
  if (end == std::string_view::npos) end = signature.rfind(']');
  if (end == std::string_view::npos || end < start) return "?";
  return signature.substr(start, end - start);
}

template <class T>
std::string sequence_text(const T& values) {
  std::string out = "[";
  bool first = true;
  for (const auto& value : values) {
    if (!first) out += ", ";
    first = false;
    out += debug_text_of(value);
  }
  return out + "]";
}

template <class T, std::size_t... I>
std::string tuple_text(const T& values, std::index_sequence<I...>) {
  std::string out = "(";
  ((out += (I == 0 ? "" : ", "), out += debug_text_of(get<I>(values))), ...);
  return out + ")";
}

}  // namespace debug_detail

// The debug text of any value, by the first rule above that applies.
template <class T>
std::string debug_text_of(const T& value) {
  if constexpr (std::is_array_v<T> && character_type<std::remove_cv_t<std::remove_extent_t<T>>>) {
    // A character array is a text up to its first NUL, never read past its end.
    using Char = std::remove_cv_t<std::remove_extent_t<T>>;
    std::size_t length = 0;
    while (length < std::extent_v<T> && value[length] != Char{}) ++length;
    return debug_text(std::basic_string_view<Char>(value, length));
  } else if constexpr (std::is_array_v<T>) {
    return debug_detail::sequence_text(value);  // its elements, not the address it decays to
  } else if constexpr (debug_detail::has_debug_text<T>) {
    return debug_text(value);
  } else if constexpr (std::is_enum_v<T>) {
    return debug_text(+static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (debug_detail::streamable<T>) {
    return debug_detail::streamed_text(&debug_detail::write_streamed<T>, &value);
  } else if constexpr (debug_detail::iterable<T>) {
    return debug_detail::sequence_text(value);
  } else if constexpr (debug_detail::tuple_like<T>) {
    return debug_detail::tuple_text(value, std::make_index_sequence<std::tuple_size<T>::value>{});
  } else {
    return debug_detail::missing_text(debug_detail::type_name_of<T>());
  }
}

// "assertion failed: {expression}" for a failed plain check.
std::string assertion_failure_text(std::string_view expression);

// "assertion `left {op} right` failed[: {message}]\n  left: {left}\n right: {right}" for a
// failed comparing check.
std::string comparison_failure_text(std::string_view op, std::string_view left_text, std::string_view right_text,
                                    std::optional<std::string_view> message = std::nullopt);

// "assertion `{condition}` failed[: {message}]\n  left: {left}\n right: {right}" for a check
// of two values under any condition.
std::string check_failure_text(std::string_view condition, std::string_view left_text, std::string_view right_text,
                               std::optional<std::string_view> message = std::nullopt);

// "index out of bounds: the len is {length} but the index is {index}".
std::string index_failure_text(std::size_t length, std::size_t index);

}  // namespace testrun::checks
