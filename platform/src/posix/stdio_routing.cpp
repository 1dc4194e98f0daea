#include "testrun/platform/stdio_routing.hpp"

#include <stdio.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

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

// One routed stream and the operations table glibc gave it. glibc lays a stream out as its
// struct _IO_FILE followed by a pointer to that table; freopen and a wide orientation
// replace the table, after which the stream no longer reaches the dispatch.
struct RoutedStream {
  FILE* stream = nullptr;
  const void* operations = nullptr;
};

RoutedStream g_routed_stdout;
RoutedStream g_routed_stderr;

const void* operations_of(FILE* stream) {
  return *reinterpret_cast<const void* const*>(reinterpret_cast<const char*>(stream) + sizeof(FILE));
}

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
  // To the descriptor as the test left it, like a plain program's stdout; errno still holds
  // the cause for the stream's error flag.
  if (write_descriptor(descriptor, bytes)) return -1;
  return static_cast<ssize_t>(size);
}

// Unbuffered, so bytes of two threads never wait in one buffer together and what is let
// through keeps its place among the C++ streams' writes, which are flushed at once too.
//
// A cookie stream alone has no wide-character state and no descriptor: freopen on it
// writes through an invalid pointer and crashes, and fwprintf fails. So it gets the
// descriptor it stands for and the (never used) wide state of a stream of its own; freopen
// then reopens it on that descriptor as on a plain program's stdout, and wide output goes
// to the descriptor, uncaptured.
FILE* open_routed(int& descriptor) {
  FILE* donor = fopen("/dev/null", "we");
  if (donor == nullptr) return nullptr;
  cookie_io_functions_t functions{};
  functions.write = write_routed;
  FILE* stream = fopencookie(&descriptor, "w", functions);
  if (stream == nullptr || setvbuf(stream, nullptr, _IONBF, 0) != 0) {
    if (stream != nullptr) fclose(stream);
    fclose(donor);
    return nullptr;
  }
  // The donor stays allocated for its wide state; its descriptor is not needed.
  ::close(fileno(donor));
  stream->_fileno = descriptor;
  stream->_wide_data = donor->_wide_data;
  stream->_mode = 0;
  return stream;
}

bool open_routed(RoutedStream& routed, int& descriptor) {
  FILE* stream = open_routed(descriptor);
  if (stream == nullptr) return false;
  routed = {stream, operations_of(stream)};
  return true;
}

// glibc's buffering flags in a stream's _flags (libio.h, unchanged since the start).
constexpr int STREAM_UNBUFFERED = 0x0002;
constexpr int STREAM_LINE_BUFFERED = 0x0200;

// Whether the stream buffers nothing, as setvbuf(_IONBF) leaves it: unbuffered, not line
// buffered, and writing through its one-byte buffer of its own.
bool is_unbuffered(const FILE* stream) {
  return (stream->_flags & (STREAM_UNBUFFERED | STREAM_LINE_BUFFERED)) == STREAM_UNBUFFERED &&
         stream->_IO_buf_base == stream->_shortbuf;
}

// Flushes what a test left in the stream, then hands the variable a routed stream that
// is as the routing made it: unbuffered and unoriented, or a fresh one when the test
// reopened or re-oriented it. A replaced stream is left allocated, since other threads
// may still hold it. A routed stream that nothing changed is only looked at: most tests
// leave both alone, and each call would take the stream's lock.
void restore(FILE*& variable, RoutedStream& routed, int& descriptor) {
  const bool reopened = operations_of(routed.stream) != routed.operations;
  // A routed stream as the routing made it has nothing to flush but the bytes it holds.
  const auto needs_flush = [&](FILE* stream) {
    return stream != routed.stream || reopened || stream->_mode != 0 || __fpending(stream) != 0;
  };
  if (variable != nullptr && needs_flush(variable)) fflush(variable);
  if (variable != routed.stream && needs_flush(routed.stream)) fflush(routed.stream);
  if (reopened) {
    RoutedStream fresh;
    if (open_routed(fresh, descriptor)) routed = fresh;
  } else {
    if (!is_unbuffered(routed.stream)) setvbuf(routed.stream, nullptr, _IONBF, 0);
    if (routed.stream->_mode != 0) routed.stream->_mode = 0;
  }
  if (variable != routed.stream) variable = routed.stream;
}

}  // namespace

bool route_c_streams(CStreamDispatch dispatch) {
  static const bool routed = [dispatch] {
    RoutedStream out;
    RoutedStream err;
    if (!open_routed(out, g_stdout_descriptor) || !open_routed(err, g_stderr_descriptor)) {
      if (out.stream != nullptr) fclose(out.stream);
      return false;
    }
    g_routed_stdout = out;
    g_routed_stderr = err;
    g_dispatch.store(dispatch, std::memory_order_release);
    // What is still buffered was written before the routing and goes out first.
    fflush(stdout);
    fflush(stderr);
    g_replaced_stdout = stdout;
    g_replaced_stderr = stderr;
    // glibc documents stdout and stderr as variables that may be assigned.
    stdout = out.stream;
    stderr = err.stream;
    return true;
  }();
  return routed;
}

void restore_c_streams() {
  // Tests that end at the same time take turns: the routed streams' records are shared.
  static std::mutex restoring;
  const std::lock_guard<std::mutex> lock(restoring);
  if (g_routed_stdout.stream == nullptr) {
    fflush(stdout);
    fflush(stderr);
    return;
  }
  restore(stdout, g_routed_stdout, g_stdout_descriptor);
  restore(stderr, g_routed_stderr, g_stderr_descriptor);
}

void flush_c_standard_streams() {
  fflush(stdout);
  fflush(stderr);
  if (g_replaced_stdout != nullptr) fflush(g_replaced_stdout);
  if (g_replaced_stderr != nullptr) fflush(g_replaced_stderr);
}

}  // namespace testrun::platform
