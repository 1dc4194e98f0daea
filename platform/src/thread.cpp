#include "testrun/platform/thread.hpp"

#include <utility>

// What a thread handle does on every system; detach and join are each system's own.
namespace testrun::platform {

Thread::Thread(Thread&& other) noexcept
    : native_(other.native_),
      start_(std::exchange(other.start_, nullptr)),
      joinable_(std::exchange(other.joinable_, false)) {}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    detach();
    native_ = other.native_;
    start_ = std::exchange(other.start_, nullptr);
    joinable_ = std::exchange(other.joinable_, false);
  }
  return *this;
}

Thread::~Thread() { detach(); }

}  // namespace testrun::platform
