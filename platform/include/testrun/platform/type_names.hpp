#pragma once
// Names of C++ types as people write them, from the compiler's ABI library.
#include <string>

namespace testrun::platform {

// The demangled form of a C++ symbol, or the symbol itself when it is not mangled.
std::string demangle(const char* symbol);

// The demangled type of the exception the calling thread is handling; "<unknown>" when the
// ABI library cannot tell (outside a handler, or an exception of another language).
std::string current_exception_type_name();

// Whether the exception being handled is the unwinding that ends the thread (pthread_exit,
// a cancellation), which a handler must rethrow: swallowing it aborts the process. Call it
// only inside a catch handler. An exception thrown by another language's code counts too:
// it cannot be caught as a C++ value either.
bool current_exception_is_thread_exit() noexcept;

}  // namespace testrun::platform
