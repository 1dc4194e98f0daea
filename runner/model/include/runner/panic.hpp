#pragma once
// The one way to raise a panic: a failed check, a malformed environment value, a broken
// invariant. The installed hook writes the report; then the Panic exception unwinds to
// whoever runs the code (the runner catches it per test).
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace runner {

struct PanicLocation {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  static PanicLocation from(const std::source_location& where) {
    return {where.file_name(), where.line(), where.column()};
  }
};

// The exception that carries a panic value while it unwinds. Deliberately not derived from
// std::exception, so that generic handlers in test code do not swallow failed checks.
struct Panic {
  std::string message;
  PanicLocation location;
};

[[noreturn]] void panic(std::string message,
                        PanicLocation location = PanicLocation::from(std::source_location::current()));

}  // namespace runner
