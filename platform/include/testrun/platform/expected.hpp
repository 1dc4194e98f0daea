#pragma once
// `std::expected` where the standard library has it; a small stand-in with the same
// spelling otherwise (clang 14 over libstdc++ 12, which the fuzz builds use, lacks it).
// The stand-in covers non-void values only. Either way the type is [[nodiscard]]: a value
// that may hold an error must not be dropped unread.
#include <utility>
#include <variant>
#if __has_include(<expected>)
#include <expected>
#endif

namespace testrun::platform {

#if defined(__cpp_lib_expected)
template <class T, class E>
class [[nodiscard]] Expected : public std::expected<T, E> {
public:
  using std::expected<T, E>::expected;
};
template <class E>
using Unexpected = std::unexpected<E>;
#else
template <class E>
class Unexpected {
public:
  explicit Unexpected(E error) : error_(std::move(error)) {}
  E& error() & { return error_; }
  E&& error() && { return std::move(error_); }
  const E& error() const& { return error_; }

private:
  E error_;
};

template <class T, class E>
class [[nodiscard]] Expected {
public:
  template <class U = T>
  requires std::is_constructible_v<T, U&&> Expected(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  Expected(Unexpected<G> unexpected) : v_(std::in_place_index<1>, std::move(unexpected.error())) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  E& error() & { return std::get<1>(v_); }
  const E& error() const& { return std::get<1>(v_); }

private:
  std::variant<T, E> v_;
};
#endif

}  // namespace testrun::platform
