#pragma once
// Per-thread output capture. std::cout, std::cerr and std::clog are switched once per
// process to a dispatching buffer, and the C library's stdout and stderr to dispatching
// streams where the platform allows: a thread whose output is routed appends to its own
// capture buffer, every other thread writes through to the console. A thread inherits the
// routing of the thread that starts it. The panic report writer uses the same routing.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "testrun/platform/byte_buffer.hpp"

namespace testrun::checks {

// The bytes one test printed; shared between its worker thread and whoever takes them out.
// Appending never throws: once memory runs out, the bytes of that append and of every later
// one are dropped, so what is kept is all that came before, in one piece.
class CaptureBuffer {
public:
  void append(std::string_view bytes) noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!out_of_memory_ && !bytes_.append(bytes)) out_of_memory_ = true;
  }
  // A copy of everything appended so far.
  std::string contents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::string(bytes_.view());
  }
  // Everything appended so far, moved out without a copy; the buffer is empty afterwards.
  platform::ByteBuffer take() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(bytes_);
  }
  std::size_t size() const noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_.size();
  }
  // Whether some printed bytes were dropped for want of memory.
  bool ran_out_of_memory() const noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return out_of_memory_;
  }
  // For a crash report from a signal handler: everything appended so far, the lock kept
  // for the rest of the process so nothing changes it. Empty when the lock is held (the
  // crash came in the middle of an append). Neither allocates nor waits.
  std::string_view freeze_for_crash() noexcept {
    if (!mutex_.try_lock()) return {};
    return bytes_.view();
  }

private:
  mutable std::mutex mutex_;
  platform::ByteBuffer bytes_;
  bool out_of_memory_ = false;
};

// Switches std::cout, std::cerr, std::clog and the C streams to the dispatching buffers; a
// std::terminate then first flushes the terminating thread's capture (flush_capture_for_good).
// Idempotent and thread-safe; call it before threads that print are started.
void install_capture_streams();

// Routes the calling thread's printed output into buffer (nullptr: to the console again).
// Returns the routing that was in place.
std::shared_ptr<CaptureBuffer> set_output_capture(std::shared_ptr<CaptureBuffer> buffer);

// The calling thread's capture buffer, or nullptr when its output is not routed.
CaptureBuffer* current_output_capture();

// For a thread whose end is the end of the process: locks the console for good, so nothing
// of other threads comes after, takes the calling thread's routing away and writes what it
// captured to standard output. What the thread writes next reaches the console.
void flush_capture_for_good();

}  // namespace testrun::checks
