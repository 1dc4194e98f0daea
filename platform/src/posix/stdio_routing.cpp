#include "testrun/platform/stdio_routing.hpp"

#include <stdio.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "stdio_flush.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::platform {
namespace {

std::atomic<CStreamDispatch> g_dispatch{nullptr};
// The streams stdout and stderr pointed at before the routing replaced them.
FILE* g_replaced_stdout = nullptr;
FILE* g_replaced_stderr = nullptr;

// Which descriptor a routed stream stands for; the cookie of its FILE.
int g_stdout_descriptor = standard_output;
int g_stderr_descriptor = standard_error;

// Called by the C library with the stream locked: nothing may unwind through it, so a
// dispatch that throws (out of memory) is a failed write.
ssize_t write_routed(void* cookie, const char* data, std::size_t size) noexcept {
  const int descriptor = *static_cast<const int*>(cookie);
  const std::string_view bytes(data, size);
  const CStreamDispatch dispatch = g_dispatch.load(std::memory_order_acquire);
  try {
    if (dispatch != nullptr && dispatch(descriptor, bytes)) return static_cast<ssize_t>(size);
  } catch (...) {
    errno = ENOMEM;
    return -1;
  }
  // errno still holds the cause for the stream's error flag.
  if (write_all(descriptor, bytes)) return -1;
  return static_cast<ssize_t>(size);
}

// Unbuffered, so bytes of two threads never wait in one buffer together and what is let
// through keeps its place among the C++ streams' writes, which are flushed at once too.
FILE* open_routed(int& descriptor) {
  cookie_io_functions_t functions{};
  functions.write = write_routed;
  FILE* stream = fopencookie(&descriptor, "w", functions);
  if (stream != nullptr && setvbuf(stream, nullptr, _IONBF, 0) != 0) {
    fclose(stream);
    return nullptr;
  }
  return stream;
}

}  // namespace

bool route_c_streams(CStreamDispatch dispatch) {
  static const bool routed = [dispatch] {
    FILE* out = open_routed(g_stdout_descriptor);
    FILE* err = open_routed(g_stderr_descriptor);
    if (out == nullptr || err == nullptr) {
      if (out != nullptr) fclose(out);
      if (err != nullptr) fclose(err);
      return false;
    }
    g_dispatch.store(dispatch, std::memory_order_release);
    // What is still buffered was written before the routing and goes out first.
    fflush(stdout);
    fflush(stderr);
    g_replaced_stdout = stdout;
    g_replaced_stderr = stderr;
    // glibc documents stdout and stderr as variables that may be assigned.
    stdout = out;
    stderr = err;
    return true;
  }();
  return routed;
}

void flush_c_standard_streams() {
  fflush(stdout);
  fflush(stderr);
  if (g_replaced_stdout != nullptr) fflush(g_replaced_stdout);
  if (g_replaced_stderr != nullptr) fflush(g_replaced_stderr);
}

}  // namespace testrun::platform
