#pragma once
// Threads with a name and a stack size, the identity of the main thread, and the guard-page
// check that turns a stack overflow into a message instead of a bare crash.
#include <pthread.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/expected.hpp"

namespace platform {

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
  pthread_t handle_{};
  bool joinable_ = false;
};

// Starts a thread that runs body with the given name (see current_thread_name) and a stack
// of stack_size bytes (raised to the system minimum and rounded up to whole pages). The
// thread also gets an alternate signal stack so a stack overflow can be reported. The body
// must not let an exception escape. On failure the error is the system's: EAGAIN
// (std::errc::resource_unavailable_try_again) means the creation would block.
Expected<Thread, std::error_code> spawn_thread(std::string name, std::size_t stack_size,
                                               std::function<void()> body);

// The name the calling thread was given (by spawn_thread or set_current_thread_name).
std::optional<std::string_view> current_thread_name();

// Names the calling thread; also sets the kernel's (truncated) thread name for debuggers.
void set_current_thread_name(std::string_view name);

// True on the process's initial thread.
bool is_main_thread();

// Installs the process-wide SIGSEGV/SIGBUS handler and an alternate signal stack for the
// calling thread. A fault in the calling thread's stack guard writes
// "\nthread '{name}' ({id}) has overflowed its stack\n" to standard error and aborts; any
// other fault keeps its usual effect. Idempotent; spawn_thread threads are covered.
void install_stack_overflow_handler();

}  // namespace platform
