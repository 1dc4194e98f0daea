#include "testrun/platform/thread.hpp"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "stack_guard.hpp"
#include "stack_pool.hpp"
#include "testrun/platform/thread_identity.hpp"
#include "thread_names.hpp"
#include "thread_start.hpp"
#include "wrapped_start.hpp"

namespace testrun::platform {
namespace {

constexpr std::size_t WORKER_STACK_GUARD = 256 * 1024;

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "the handle must fit the opaque field");

pthread_t native_of(std::uintptr_t native) { return static_cast<pthread_t>(native); }

// Asked once: every thread start needs it.
std::size_t page_size() {
  static const std::size_t size = [] {
    const long reported = sysconf(_SC_PAGESIZE);
    return reported > 0 ? static_cast<std::size_t>(reported) : std::size_t{4096};
  }();
  return size;
}

// Everything a spawned thread starts with, in one allocation that the spawning side makes
// and, once the thread has been joined, releases: the thread itself neither allocates nor
// frees for it, so a thread whose own code allocates nothing never sets up a heap cache.
// A handle that lets its thread go before the thread has ended (detach) leaves the release
// to the thread.
struct StartData {
  StartData(std::string thread_name, std::function<void()> thread_body)
      : name(std::move(thread_name)), body(std::move(thread_body)) {}
  std::string name;
  std::function<void()> body;
  WrappedStart start;
  std::optional<OwnedStack> stack;  // the stack made for the thread, if any
  // Set by the first of the two that can be done with the record while the other is not:
  // the thread at its end, and a handle that detaches. The second releases it.
  std::atomic<bool> one_done{false};
};

// The thread has ended and been joined, or never started: its stack can serve another.
void release_after_join(StartData* data) noexcept {
  if (data->stack) give_back_stack(*data->stack);
  delete data;
}

// The thread may still run on its stack, and nothing tells when it stops: it keeps it.
void release_detached(StartData* data) noexcept { delete data; }

void thread_done(WrappedStart& start) noexcept {
  auto* data = static_cast<StartData*>(start.argument);
  if (data->one_done.exchange(true, std::memory_order_acq_rel)) release_detached(data);
}

// Released on every way out of the thread, pthread_exit's unwinding included.
struct NameGuard {
  explicit NameGuard(std::string_view name) { set_current_thread_name(name); }
  ~NameGuard() { forget_current_thread_name(); }
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;
};

// The stack guard and the inheritance are start_system_thread's.
void* thread_start(void* raw) {
  StartData& data = *static_cast<StartData*>(raw);
  const NameGuard name(data.name);
  data.body();
  return nullptr;
}

}  // namespace

void Thread::detach() {
  if (!joinable_) return;
  pthread_detach(native_of(native_));
  joinable_ = false;
  if (auto* data = static_cast<StartData*>(std::exchange(start_, nullptr))) {
    if (data->one_done.exchange(true, std::memory_order_acq_rel)) release_detached(data);
  }
}

void Thread::join() {
  if (!joinable_) return;
  pthread_join(native_of(native_), nullptr);
  joinable_ = false;
  if (auto* data = static_cast<StartData*>(std::exchange(start_, nullptr))) release_after_join(data);
}

Expected<Thread, std::error_code> spawn_thread(std::string name, std::size_t stack_size, std::function<void()> body) {
  install_fault_handler_once();
  const std::size_t page = page_size();
  const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  std::size_t size = std::max(stack_size, minimum);
  if (size > SIZE_MAX - page) size = SIZE_MAX - page;
  size = (size + page - 1) / page * page;

  pthread_attr_t attr;
  if (const int rc = pthread_attr_init(&attr); rc != 0) {
    return Unexpected<std::error_code>(std::error_code(rc, std::system_category()));
  }
  if (const int rc = pthread_attr_setstacksize(&attr, size); rc != 0) {
    pthread_attr_destroy(&attr);
    return Unexpected<std::error_code>(std::error_code(rc, std::system_category()));
  }
  // A frame larger than a one-page guard jumps it into whatever lies below and faults
  // there, or not at all; a wide guard (address space only) keeps the fault where the
  // overflow report recognises it. The stack is the process's own, so that the thread
  // knows where it lies without asking the system, and is used again by later threads;
  // without memory for one, or under a sanitizer that resizes stacks, the system makes it
  // as for any thread.
  StartData* data = nullptr;
  try {
    data = new StartData(std::move(name), std::move(body));
  } catch (...) {
    pthread_attr_destroy(&attr);
    throw;
  }
  data->start.routine = thread_start;
  data->start.argument = data;
  data->start.done = thread_done;
  if (!thread_creation_is_intercepted()) data->stack = take_stack(size, WORKER_STACK_GUARD);
  if (data->stack &&
      pthread_attr_setstack(&attr, reinterpret_cast<void*>(data->stack->base()), data->stack->usable()) == 0) {
    data->start.stack = KnownStack{data->stack->base(), data->stack->guard};
  } else {
    if (data->stack) give_back_stack(*data->stack);
    data->stack.reset();
    (void)pthread_attr_setguardsize(&attr, WORKER_STACK_GUARD);
  }
  pthread_t handle{};
  const int rc = start_system_thread(&handle, &attr, data->start);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    release_after_join(data);
    return Unexpected<std::error_code>(std::error_code(rc, std::system_category()));
  }
  Thread thread;
  thread.native_ = static_cast<std::uintptr_t>(handle);
  thread.start_ = data;
  thread.joinable_ = true;
  return thread;
}

std::size_t current_thread_stack_size() {
  pthread_attr_t attr;
  // Reads the attributes of the running thread, a glibc extension; a result of 0 means they could
  // not be read.
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

}  // namespace testrun::platform
