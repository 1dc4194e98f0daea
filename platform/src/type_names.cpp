#include "testrun/platform/type_names.hpp"

#include <cxxabi.h>

#include <cstdlib>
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

}  // namespace testrun::platform
