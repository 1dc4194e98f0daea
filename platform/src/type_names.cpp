#include "testrun/platform/type_names.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace testrun::platform {

// The compiler's ABI library demangles on every system we build for.
std::string demangle(const char* symbol) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> result(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                     &std::free);
  return status == 0 && result ? std::string(result.get()) : std::string(symbol);
}

std::string current_exception_type_name() {
  const std::type_info* type = abi::__cxa_current_exception_type();
  return type != nullptr ? demangle(type->name()) : std::string("<unknown>");
}

bool current_exception_is_thread_exit() noexcept {
  // That unwinding is not a C++ exception, and the library hands out no exception_ptr for an
  // exception of another kind. Catching it again to tell (abi::__forced_unwind) cannot work:
  // leaving a nested handler of such an exception ends the process.
  return std::current_exception() == nullptr;
}

}  // namespace testrun::platform
