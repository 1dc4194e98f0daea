#pragma once
// Threads with a name and a stack size.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>

#include "testrun/platform/expected.hpp"

namespace testrun::platform {

// A thread started by spawn_thread. Destroying a handle that was not joined detaches the
// thread: the process may end while it still runs.
class Thread {
public:
  Thread() = default;
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

  bool joinable() const { return joinable_; }
  // Waits for the thread to end. Does nothing when the handle is not joinable.
  void join();

private:
  friend Expected<Thread, std::error_code> spawn_thread(std::string, std::size_t, std::function<void()>);
  void detach();
  std::uintptr_t native_ = 0;  // the system's handle, opaque here
  // What the thread was started with, where the spawning side releases it (null
  // elsewhere): once the thread is joined, or by the thread itself once it is detached.
  void* start_ = nullptr;
  bool joinable_ = false;
};

// Starts a thread that runs body with the given name (see thread_identity.hpp) and a stack
// of stack_size bytes (raised to the system minimum and rounded up to whole pages). The
// thread's stack overflow is reported (see fatal_ends.hpp). The body must not let an
// exception escape. On failure the error is the system's; creation that would block for
// lack of resources is std::errc::resource_unavailable_try_again.
[[nodiscard]] Expected<Thread, std::error_code> spawn_thread(std::string name, std::size_t stack_size,
                                                             std::function<void()> body);

// The size of the calling thread's stack as the system reports it; 0 when unknown.
std::size_t current_thread_stack_size();

}  // namespace testrun::platform
