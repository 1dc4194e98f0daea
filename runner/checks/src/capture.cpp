#include "checks/capture.hpp"

#include <iostream>
#include <mutex>
#include <streambuf>

#include "platform/standard_streams.hpp"
#include "platform/stdio_routing.hpp"

namespace runner {
namespace {

// The routing as the streams read it: a plain pointer, so that output written while the
// thread's destructors run (a flush at exit) never touches a destroyed object. The owner
// keeps the buffer alive and clears the pointer when the thread ends.
thread_local CaptureBuffer* t_capture = nullptr;
struct RoutingOwner {
  std::shared_ptr<CaptureBuffer> buffer;
  ~RoutingOwner() { t_capture = nullptr; }
};
thread_local RoutingOwner t_owner;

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
    if (CaptureBuffer* buffer = t_capture) {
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
    if (t_capture != nullptr) return 0;
    const platform::ConsoleLock lock;
    return original_->pubsync();
  }

private:
  std::streambuf* original_;
};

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
      CaptureBuffer* buffer = t_capture;
      if (buffer == nullptr) return false;
      buffer->append(bytes);
      return true;
    });
  });
}

std::shared_ptr<CaptureBuffer> set_output_capture(std::shared_ptr<CaptureBuffer> buffer) {
  std::shared_ptr<CaptureBuffer> previous = std::move(t_owner.buffer);
  t_owner.buffer = std::move(buffer);
  t_capture = t_owner.buffer.get();
  return previous;
}

CaptureBuffer* current_output_capture() { return t_capture; }

}  // namespace runner
