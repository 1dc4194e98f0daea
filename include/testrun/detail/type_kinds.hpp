#pragma once
// The few properties of types that checks and registration ask about, written here rather
// than taken from <type_traits> and <concepts>: every test file includes this, and those
// headers alone would cost more to compile than a small test file does.
#include <cstddef>

namespace testrun::detail::kinds {

template <class T, class U>
inline constexpr bool same = false;
template <class T>
inline constexpr bool same<T, T> = true;

template <class T, class U>
concept same_as = same<T, U> && same<U, T>;

template <class T>
struct RemoveCv {
  using type = T;
};
template <class T>
struct RemoveCv<const T> {
  using type = T;
};
template <class T>
struct RemoveCv<volatile T> {
  using type = T;
};
template <class T>
struct RemoveCv<const volatile T> {
  using type = T;
};
template <class T>
using remove_cv = typename RemoveCv<T>::type;

template <class T>
struct RemoveReference {
  using type = T;
};
template <class T>
struct RemoveReference<T&> {
  using type = T;
};
template <class T>
struct RemoveReference<T&&> {
  using type = T;
};
template <class T>
using remove_cvref = remove_cv<typename RemoveReference<T>::type>;

// Only ever named in unevaluated operands.
template <class T>
T&& declval() noexcept;

template <class T>
inline constexpr bool is_bool = same<remove_cv<T>, bool>;

template <class T, class... Candidates>
inline constexpr bool one_of = (same<T, Candidates> || ...);

#if defined(__SIZEOF_INT128__)
__extension__ using int128 = __int128;
__extension__ using uint128 = unsigned __int128;
#endif

// The types of single characters; shown quoted, never as numbers. signed char and unsigned
// char are not among them: as int8_t and uint8_t they hold numbers.
template <class T>
inline constexpr bool is_character = one_of<T, char, wchar_t, char8_t, char16_t, char32_t>;

template <class T>
inline constexpr bool is_standard_integer = one_of<T, signed char, unsigned char, short, unsigned short, int, unsigned,
                                                   long, unsigned long, long long, unsigned long long>
#if defined(__SIZEOF_INT128__)
                                            || one_of<T, int128, uint128>
#endif
    ;

// Integers shown in decimal: every integral type but bool and the characters.
template <class T>
concept integer_type = is_standard_integer<remove_cv<T>>;

template <class T>
concept character_type = is_character<remove_cv<T>>;

// Every integral type but bool: what comparisons take by value.
template <class T>
concept plain_integer = integer_type<T> || character_type<T>;

template <class T>
concept integral = plain_integer<T> || is_bool<T>;

template <class T>
concept floating_type = same < remove_cv<T>,
float > || same<remove_cv<T>, double> || same<remove_cv<T>, long double>;

template <class T>
concept arithmetic = integral<T> || floating_type<T>;

template <class T>
inline constexpr bool is_signed = false;
template <arithmetic T>
inline constexpr bool is_signed<T> = static_cast<T>(-1) < static_cast<T>(0);

template <class T>
inline constexpr bool is_pointer = false;
template <class T>
inline constexpr bool is_pointer<T*> = true;
template <class T>
inline constexpr bool is_pointer<T* const> = true;
template <class T>
inline constexpr bool is_pointer<T* volatile> = true;
template <class T>
inline constexpr bool is_pointer<T* const volatile> = true;

template <class T>
struct Pointee {
  using type = void;
};
template <class T>
struct Pointee<T*> {
  using type = T;
};
template <class T>
using pointee = typename Pointee<remove_cv<T>>::type;

// Function types are the only unqualified ones that a const qualifier leaves as they are,
// references aside.
template <class T>
inline constexpr bool is_function = same<const T, T>&& same<remove_cv<T>, T>;
template <class T>
inline constexpr bool is_function<T&> = false;
template <class T>
inline constexpr bool is_function<T&&> = false;

template <class T>
inline constexpr bool is_array = false;
template <class T, std::size_t N>
inline constexpr bool is_array<T[N]> = true;
template <class T>
inline constexpr bool is_array<T[]> = true;

template <class T>
inline constexpr std::size_t extent = 0;
template <class T, std::size_t N>
inline constexpr std::size_t extent<T[N]> = N;

template <class T>
struct Element {
  using type = T;
};
template <class T, std::size_t N>
struct Element<T[N]> {
  using type = T;
};
template <class T>
using element = typename Element<T>::type;

template <class T>
inline constexpr bool is_enum = __is_enum(T);

template <class T>
using underlying = __underlying_type(T);

// A text given as characters and a length: a C string, a character array, or an object with
// data() and size() over such characters (std::string, std::string_view and their kin).
template <class T, class Char>
concept text_of = (same<remove_cv<pointee<remove_cvref<T>>>, Char> && is_pointer<remove_cvref<T>>) ||
                  (is_array<remove_cvref<T>> && same<remove_cv<element<remove_cvref<T>>>, Char>) ||
                  requires(const T& text) {
  { text.data() } -> same_as<const Char*>;
  text.size();
};

// A text of plain chars, as messages, labels and reasons are.
template <class T>
concept char_text = text_of<T, char>;

// The characters of a char_text, and how many there are: a C string up to its NUL (a null
// one is empty), an array up to its first NUL or its end.
struct TextSpan {
  const char* data;
  std::size_t size;
};

constexpr std::size_t c_string_length(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

template <char_text T>
constexpr TextSpan span_of(const T& text) {
  using Plain = remove_cvref<T>;
  if constexpr (is_pointer<Plain>) {
    if (text == nullptr) return {"", 0};
    return {text, c_string_length(text)};
  } else if constexpr (is_array<Plain>) {
    std::size_t n = 0;
    while (n < extent<Plain> && text[n] != '\0') ++n;
    return {text, n};
  } else {
    return {text.data(), static_cast<std::size_t>(text.size())};
  }
}

}  // namespace testrun::detail::kinds
