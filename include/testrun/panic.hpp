#pragma once
// The one way to raise a panic: a failed check, a malformed environment value, a broken
// invariant. The installed hook writes the report; then the panic unwinds as a
// testrun::Panic to whoever runs the code (the runner catches it per test). What the runner
// itself needs of panics (the hook) is in panic_hook.hpp.
#include <cstddef>
#include <cstdint>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include "testrun/detail/type_kinds.hpp"

namespace testrun {

// The caller's position as a default argument. clang 14 over libstdc++ 12 (the fuzz builds)
// has no std::source_location, and g++ 12 has no __builtin_COLUMN.
#if defined(__cpp_lib_source_location)
#define TESTRUN_CALLER_LOCATION (::testrun::PanicLocation::from(::std::source_location::current()))
#else
#define TESTRUN_CALLER_LOCATION                                                               \
  (::testrun::PanicLocation{__builtin_FILE(), static_cast<::std::uint32_t>(__builtin_LINE()), \
                            static_cast<::std::uint32_t>(__builtin_COLUMN())})
#endif

// A position in the source: the file as the compiler names it (a C string that lives as long
// as the program), the line and the column, both from 1.
struct PanicLocation {
  const char* file = "";
  std::uint32_t line = 0;
  std::uint32_t column = 0;

#if defined(__cpp_lib_source_location)
  static constexpr PanicLocation from(const std::source_location& where) {
    return {where.file_name(), where.line(), where.column()};
  }
#endif
};

// The exception a panic throws while it unwinds: name it in CHECK_THROWS_AS, or catch it as
// `const testrun::Panic&` where code under test is expected to panic. Deliberately not
// derived from std::exception, so that generic handlers in test code do not swallow failed
// checks. A handler that catches a panic and goes on should call
// testrun::panic_caught(); CHECK_THROWS_AS does so itself.
class Panic {
public:
  // Copies the message's bytes.
  Panic(const char* message, std::size_t size, PanicLocation location);
  Panic(const Panic& other);
  Panic(Panic&& other) noexcept;
  Panic& operator=(const Panic& other);
  Panic& operator=(Panic&& other) noexcept;
  ~Panic();

  // The message's bytes (UTF-8), followed by a terminating zero, valid as long as this
  // value (empty once the value was moved from); message_size() counts the bytes without
  // the zero.
  const char* message() const noexcept { return text_ != nullptr ? text_ : ""; }
  std::size_t message_size() const noexcept { return size_; }
  // Where the panic was raised.
  PanicLocation location() const noexcept { return location_; }

private:
  char* text_;
  std::size_t size_;
  PanicLocation location_;
};

// Raises a panic with the message's bytes: counts it for this thread, runs the panic hook,
// then unwinds. A panic that cannot unwind (raised while an exception is already in flight)
// or that is raised while this thread writes a panic report aborts the process instead.
[[noreturn]] void panic_with(const char* message, std::size_t size, PanicLocation location);

// Raises a panic with a text message: a C string, or a std::string, std::string_view or
// anything else with data() and size() over chars. The position is that of the call's
// opening parenthesis. panic is an object so that both compilers agree on it: g++ and
// clang++ place a call of operator() there alike, while clang++ places a plain function's
// call at the start of the called name.
struct PanicRaiser {
  template <detail::kinds::char_text Message>
  [[noreturn]] void operator()(const Message& message, PanicLocation location = TESTRUN_CALLER_LOCATION) const {
    const detail::kinds::TextSpan text = detail::kinds::span_of(message);
    panic_with(text.data, text.size, location);
  }
};
inline constexpr PanicRaiser panic{};

// Tells the panic machinery that the calling thread caught a panic; the thread's panic
// count goes back down.
void panic_caught();

}  // namespace testrun
