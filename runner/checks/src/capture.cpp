#include "testrun/checks/capture.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>

#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/platform/stdio_routing.hpp"
#include "testrun/platform/thread_inheritance.hpp"

namespace testrun::checks {
namespace {

// Only plain pointers are thread_local here: with MinGW's emulated TLS, destroying
// thread_local objects at a thread's end corrupted the heap now and then while other threads
// ran.
// The routing this thread set itself (set_output_capture), released when the thread routes
// its output back to the console, as every test's end does, or when the thread's own code
// is done (InheritedCapture). It is held in t_spare while there is one, else on the heap.
thread_local std::shared_ptr<CaptureBuffer>* t_owned = nullptr;
// Storage for that routing which the thread's InheritedCapture lends for as long as the
// thread's own code runs, so that routing a started thread's output allocates nothing;
// null on threads the platform did not start (the initial one).
thread_local std::shared_ptr<CaptureBuffer>* t_spare = nullptr;
// The routing in force, never pointing at an empty one: *t_owned, or the buffer inherited
// from the thread that started this one; nullptr when output goes to the console.
thread_local const std::shared_ptr<CaptureBuffer>* t_routing = nullptr;

CaptureBuffer* routed_buffer() { return t_routing != nullptr ? t_routing->get() : nullptr; }

// No put area of its own, so every character reaches overflow/xsputn and the object holds
// no state that concurrent writers would share.
class DispatchBuf final : public std::streambuf {
public:
  explicit DispatchBuf(std::streambuf* original) : original_(original) {}

protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
  }

  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (CaptureBuffer* buffer = routed_buffer()) {
      buffer->append(std::string_view(s, static_cast<std::size_t>(n)));
      return n;
    }
    // Under the console lock like every writer of the console, and flushed at once: the
    // report sinks write to the descriptor directly, and output that is let through must
    // appear where it was printed, not at exit.
    const platform::ConsoleLock lock;
    const std::streamsize written = original_->sputn(s, n);
    original_->pubsync();
    return written;
  }

  int sync() override {
    if (t_routing != nullptr) return 0;
    const platform::ConsoleLock lock;
    return original_->pubsync();
  }

private:
  std::streambuf* original_;
};

// What every thread started through the platform gets. While a test runs, the thread
// writes into that test's capture for as long as its own code runs, and keeps the buffer
// alive for that long. When its code is done, whatever routing the thread set itself and
// never routed back is released: no thread_local object could do it (see above).
class InheritedCapture final : public platform::InheritedContext {
public:
  explicit InheritedCapture(std::shared_ptr<CaptureBuffer> buffer) : buffer_(std::move(buffer)) {}
  void enter() override {
    t_spare = &own_;
    if (buffer_ != nullptr) t_routing = &buffer_;
  }
  void leave() override {
    if (t_owned != nullptr) {
      (void)set_output_capture(nullptr);
    } else if (t_routing == &buffer_) {
      // Unless the thread routed its output elsewhere since.
      t_routing = nullptr;
    }
    t_spare = nullptr;
  }

private:
  std::shared_ptr<CaptureBuffer> buffer_;
  std::shared_ptr<CaptureBuffer> own_;  // the routing the thread sets itself
};

// From the start of the process, so that every thread, the first test's worker among
// them, has its own routing released when its code is done.
const bool g_threads_inherit_capture =
    platform::set_thread_inheritance([]() -> std::unique_ptr<platform::InheritedContext> {
      return std::make_unique<InheritedCapture>(t_routing != nullptr ? *t_routing : nullptr);
    });

// A copy of the process that a test forks is a process of its own: what it writes goes to
// the descriptors it inherited, not into a copy of the test's buffer that nobody reads. The
// routing is dropped without releasing it: the parent still owns what it points at.
const bool g_forks_write_through = platform::on_forked_child([] {
  t_routing = nullptr;
  t_owned = nullptr;
  t_spare = nullptr;
});

std::terminate_handler g_previous_terminate = nullptr;

// The terminate handler writes its message through the C streams and then aborts: what the
// thread captured, and the message after it, would be lost with the process.
[[noreturn]] void flush_capture_then_terminate() {
  flush_capture_for_good();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

}  // namespace

void install_capture_streams() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Never destroyed: the streams keep pointing at them until the very end of the process.
    auto* out = new DispatchBuf(std::cout.rdbuf());
    auto* err = new DispatchBuf(std::cerr.rdbuf());
    auto* log = new DispatchBuf(std::clog.rdbuf());
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    std::clog.rdbuf(log);
    // The C streams take the same per-thread decision; where the system cannot route
    // them they keep writing to the console.
    (void)platform::route_c_streams([](int, std::string_view bytes) {
      CaptureBuffer* buffer = routed_buffer();
      if (buffer == nullptr) return false;
      buffer->append(bytes);
      return true;
    });
    g_previous_terminate = std::set_terminate(flush_capture_then_terminate);
  });
}

void flush_capture_for_good() {
  platform::lock_console_forever();
  // The routing may be inherited from the thread that started this one, owned by neither:
  // its owner keeps it alive while this thread runs.
  CaptureBuffer* const buffer = routed_buffer();
  const std::shared_ptr<CaptureBuffer> owned = set_output_capture(nullptr);
  if (buffer != nullptr) (void)platform::write_all(platform::standard_output, buffer->contents());
}

std::shared_ptr<CaptureBuffer> set_output_capture(std::shared_ptr<CaptureBuffer> buffer) {
  std::shared_ptr<CaptureBuffer> previous;
  t_routing = nullptr;  // never left pointing at a routing on its way out
  if (t_owned != nullptr) {
    previous = std::move(*t_owned);
    if (t_owned != t_spare) delete t_owned;
    t_owned = nullptr;
  }
  if (buffer != nullptr) {
    if (t_spare != nullptr) {
      *t_spare = std::move(buffer);
      t_owned = t_spare;
    } else {
      t_owned = new std::shared_ptr<CaptureBuffer>(std::move(buffer));
    }
  }
  t_routing = t_owned;
  return previous;
}

CaptureBuffer* current_output_capture() { return routed_buffer(); }

}  // namespace testrun::checks
