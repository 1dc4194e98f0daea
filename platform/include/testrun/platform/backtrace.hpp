#pragma once
// Frames of the calling thread's stack with their function names, for panic reports.
#include <cstdint>
#include <string>
#include <vector>

namespace testrun::platform {

struct StackFrame {
  std::uintptr_t address = 0;
  std::string function;  // demangled name, empty when unknown
};

// The calling thread's frames, innermost first, without this function's own frame and
// without the `skip` frames above it.
std::vector<StackFrame> capture_backtrace(int skip = 0);

}  // namespace testrun::platform
