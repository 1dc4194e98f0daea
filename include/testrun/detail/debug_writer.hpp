#pragma once
// How checks show values in their failure messages: write_debug_text picks the first rule
// that applies to the value's type.
//
//   1. `debug_text(value)` found beside the type (argument-dependent lookup): your own
//      text, as it is. Declare `std::string debug_text(const T&)` (or by value; any result
//      with data() and size(), or a C string, will do) in the namespace of your type T. It
//      wins over every rule below.
//   2. bool as true/false; integers in decimal; floating values in their shortest
//      round-trip form (0.30000000000000004, 1e+100, -0, inf, nan); characters in single
//      quotes, escaped as in texts ('a', '\n', '\'', and '\xe9' for a char that is not
//      ASCII); nullptr.
//   3. texts: C strings, character arrays (up to their first NUL), and std::string,
//      std::string_view and their kin in every encoding, in double quotes, with \0 \t \n \r
//      \" \\ and \u{hex} for other characters that are not printable; ill-formed UTF-8 and
//      unpaired surrogates as U+FFFD. A null C string is nullptr.
//   4. other pointers: 0x-prefixed lower-case hexadecimal addresses, or nullptr.
//   5. an enumeration: its underlying value.
//   6. a type with `std::ostream& operator<<(std::ostream&, const T&)` beside it: what
//      that writes, in the classic locale (<ostream> is needed only where the operator is
//      written).
//   7. a variant (std::variant): the text of the alternative it holds; an expected value
//      (has_value() and error(): std::expected): Ok(...) or Err(...), Ok(()) for a void
//      value; an optional value (has_value() and operator*: std::optional): None or
//      Some(...); std::nullopt is None.
//   8. a range (begin()/end(), or a built-in array): [a, b, ...], so arrays, lists, sets
//      and maps (as their (key, value) pairs) read as sequences.
//   9. a tuple-like type (std::pair, std::tuple): (a, b, ...).
//  10. anything else: "{no debug text: TYPE}", so a check on such a type still compiles.
//
// The header includes next to nothing: a value's text is written by the library, through
// the few calls of DebugWriter, only when a check fails.
#include <cstddef>
#include <iosfwd>

#include "testrun/detail/type_kinds.hpp"

// std::tuple_size is all that rule 9 needs of <utility>, which is large; libstdc++ declares
// it exactly so, and other libraries get the header itself.
#if defined(__GLIBCXX__)
namespace std {
template <typename T>
struct tuple_size;
}  // namespace std
#else
#include <utility>
#endif

namespace testrun::detail {

// Where the text of a value goes. Made by the library only, for the duration of one
// failure message.
class DebugWriter {
public:
  DebugWriter(const DebugWriter&) = delete;
  DebugWriter& operator=(const DebugWriter&) = delete;

  // As it is.
  void raw(const char* bytes, std::size_t size);

  // Quoted and escaped, as rule 3 says.
  void text(const char* data, std::size_t size);
  void text(const char8_t* data, std::size_t size);
  void text(const char16_t* data, std::size_t size);
  void text(const char32_t* data, std::size_t size);
  void text(const wchar_t* data, std::size_t size);

  void boolean(bool value);
  void integer(long long value);
  void integer(unsigned long long value);
#if defined(__SIZEOF_INT128__)
  void integer(kinds::int128 value);
  void integer(kinds::uint128 value);
#endif
  void floating(float value);
  void floating(double value);
  void floating(long double value);
  // A char or char8_t is a code unit, shown as the character when it is ASCII.
  void code_unit(char unit);
  void character(char32_t c);
  void address(__UINTPTR_TYPE__ address);
  void null_pointer() { raw("nullptr", 7); }
  // Runs `write` on a string stream in the classic locale and takes what it wrote.
  void streamed(void (*write)(std::ostream&, const void*), const void* value);
  // The fallback of rule 10: `signature` is a function signature that names the type as
  // "T = ...".
  void missing(const char* signature);

private:
  friend struct DebugWriterAccess;
  explicit DebugWriter(void* out) : out_(out) {}
  void* out_;
};

// A value and how to show it: what a failure message needs of an operand, without knowing
// its type.
struct ValueRef {
  const void* value;
  void (*write)(DebugWriter&, const void*);
};

template <class T>
void write_debug_text(DebugWriter& out, const T& value);

namespace debug_detail {

// Hides every debug_text of testrun's own namespaces from the lookup below, so that only
// the overloads found beside the value's type take part.
void debug_text() = delete;

template <class T>
concept has_debug_text = requires(const T& value) {
  debug_text(value);
};

template <class T>
void write_own_text(DebugWriter& out, const T& value) {
  const auto& text = debug_text(value);
  using Text = kinds::remove_cvref<decltype(text)>;
  static_assert(kinds::char_text<Text>,
                "debug_text() must give a text: a std::string, or anything with data() and size()");
  const kinds::TextSpan span = kinds::span_of(text);
  out.raw(span.data, span.size);
}

template <class T>
concept string_like = requires(const T& value) {
  typename T::traits_type;
  typename T::value_type;
  { value.data() } -> kinds::same_as<const typename T::value_type*>;
  value.size();
}
&&kinds::character_type<typename T::value_type>;

// Only non-member operators are seen while std::ostream is incomplete, which is what a
// type's own operator<< is.
template <class T>
concept streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

template <class T>
concept variant_like = requires(const T& value) {
  { value.index() } -> kinds::same_as<decltype(sizeof 0)>;
  { value.valueless_by_exception() } -> kinds::same_as<bool>;
};

template <class T>
concept expected_like = requires(const T& value) {
  typename T::value_type;
  typename T::error_type;
  { value.has_value() } -> kinds::same_as<bool>;
  value.error();
};

template <class T>
concept optional_like = requires(const T& value) {
  { value.has_value() } -> kinds::same_as<bool>;
  *value;
};

// A range whose elements are of its own type (a path's are paths) would show itself
// forever.
template <class T>
concept iterable = requires(const T& values) {
  values.begin() != values.end();
  *values.begin();
}
&&!kinds::same<kinds::remove_cvref<decltype(*kinds::declval<const T&>().begin())>, T>;

template <class T>
concept tuple_like = requires {
  std::tuple_size<T>::value;
};

template <class T>
void write_streamed(std::ostream& out, const void* value) {
  out << *static_cast<const T*>(value);
}

template <class T>
void missing_text(DebugWriter& out) {
  out.missing(__PRETTY_FUNCTION__);
}

template <class T>
void write_sequence(DebugWriter& out, const T& values) {
  out.raw("[", 1);
  bool first = true;
  for (const auto& value : values) {
    if (!first) out.raw(", ", 2);
    first = false;
    write_debug_text(out, value);
  }
  out.raw("]", 1);
}

template <decltype(sizeof 0) I, decltype(sizeof 0) N, class T>
void write_elements(DebugWriter& out, const T& values) {
  if constexpr (I < N) {
    if constexpr (I > 0) out.raw(", ", 2);
    write_debug_text(out, get<I>(values));
    write_elements<I + 1, N>(out, values);
  }
}

template <class Char>
void write_c_string(DebugWriter& out, const Char* text) {
  if (text == nullptr) {
    out.null_pointer();
    return;
  }
  std::size_t length = 0;
  while (text[length] != Char{}) ++length;
  out.text(text, length);
}

}  // namespace debug_detail

// Writes the debug text of any value, by the first rule above that applies.
template <class T>
void write_debug_text(DebugWriter& out, const T& value) {
  using namespace kinds;
  if constexpr (is_array<T> && character_type<element<T>>) {
    // A character array is a text up to its first NUL, never read past its end.
    std::size_t length = 0;
    while (length < extent<T> && value[length] != remove_cv<element<T>>{}) ++length;
    out.text(value, length);
  } else if constexpr (is_array<T>) {
    debug_detail::write_sequence(out, value);  // its elements, not the address it decays to
  } else if constexpr (debug_detail::has_debug_text<T>) {
    debug_detail::write_own_text(out, value);
  } else if constexpr (is_bool<T>) {
    out.boolean(value);
  } else if constexpr (integer_type<T>) {
#if defined(__SIZEOF_INT128__)
    if constexpr (same<remove_cv<T>, int128> || same<remove_cv<T>, uint128>) {
      out.integer(value);
    } else
#endif
        if constexpr (is_signed<T>) {
      out.integer(static_cast<long long>(value));
    } else {
      out.integer(static_cast<unsigned long long>(value));
    }
  } else if constexpr (floating_type<T>) {
    out.floating(value);
  } else if constexpr (same<remove_cv<T>, char> || same<remove_cv<T>, char8_t>) {
    out.code_unit(static_cast<char>(value));
  } else if constexpr (character_type<T>) {
    out.character(static_cast<char32_t>(value));
  } else if constexpr (same<remove_cv<T>, decltype(nullptr)>) {
    out.null_pointer();
  } else if constexpr (is_pointer<T> && character_type<pointee<T>>) {
    debug_detail::write_c_string(out, value);
  } else if constexpr (is_pointer<T>) {
    if (value == nullptr) {
      out.null_pointer();
    } else if constexpr (is_function<pointee<T>>) {
      out.address(reinterpret_cast<__UINTPTR_TYPE__>(value));
    } else {
      out.address(reinterpret_cast<__UINTPTR_TYPE__>(static_cast<const volatile void*>(value)));
    }
  } else if constexpr (debug_detail::string_like<T>) {
    out.text(value.data(), static_cast<std::size_t>(value.size()));
  } else if constexpr (is_enum<T>) {
    write_debug_text(out, +static_cast<underlying<T>>(value));
  } else if constexpr (debug_detail::streamable<T>) {
    out.streamed(&debug_detail::write_streamed<T>, &value);
  } else if constexpr (debug_detail::variant_like<T>) {
    if (value.valueless_by_exception()) {
      out.raw("{valueless variant}", 19);
    } else {
      visit([&out](const auto& alternative) { write_debug_text(out, alternative); }, value);
    }
  } else if constexpr (debug_detail::expected_like<T>) {
    if (!value.has_value()) {
      out.raw("Err(", 4);
      write_debug_text(out, value.error());
    } else if constexpr (same<remove_cv<typename T::value_type>, void>) {
      out.raw("Ok(()", 5);
    } else {
      out.raw("Ok(", 3);
      write_debug_text(out, *value);
    }
    out.raw(")", 1);
  } else if constexpr (debug_detail::optional_like<T>) {
    if (!value.has_value()) {
      out.raw("None", 4);
    } else {
      out.raw("Some(", 5);
      write_debug_text(out, *value);
      out.raw(")", 1);
    }
  } else if constexpr (debug_detail::iterable<T>) {
    debug_detail::write_sequence(out, value);
  } else if constexpr (debug_detail::tuple_like<T>) {
    out.raw("(", 1);
    debug_detail::write_elements<0, std::tuple_size<T>::value>(out, value);
    out.raw(")", 1);
  } else {
    debug_detail::missing_text<T>(out);
  }
}

// write_debug_text behind a plain function pointer, for ValueRef.
template <class T>
void write_erased(DebugWriter& out, const void* value) {
  write_debug_text(out, *static_cast<const T*>(value));
}

template <class T>
ValueRef value_ref(const T& value) {
  return {&value, &write_erased<T>};
}

}  // namespace testrun::detail
