#include "testrun/platform/thread.hpp"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "stack_guard.hpp"
#include "stack_pool.hpp"
#include "testrun/platform/thread_identity.hpp"
#include "thread_names.hpp"
#include "thread_start.hpp"

namespace testrun::platform {
namespace {

constexpr std::size_t WORKER_STACK_GUARD = 256 * 1024;

static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t), "the handle must fit the opaque field");

pthread_t native_of(std::uintptr_t native) { return static_cast<pthread_t>(native); }

std::size_t page_size() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

struct StartData {
  std::string name;
  std::function<void()> body;
};

// Released on every way out of the thread, pthread_exit's unwinding included.
struct NameGuard {
  explicit NameGuard(std::string_view name) { set_current_thread_name(name); }
  ~NameGuard() { forget_current_thread_name(); }
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;
};

// The stack guard and the inheritance are start_system_thread's.
void* thread_start(void* raw) {
  std::unique_ptr<StartData> data(static_cast<StartData*>(raw));
  const NameGuard name(data->name);
  data->body();
  return nullptr;
}

}  // namespace

void Thread::detach() {
  if (joinable_) pthread_detach(native_of(native_));
  joinable_ = false;
  // The thread may still run on its stack, and nothing tells when it stops: it keeps it.
  stack_ = 0;
}

void Thread::join() {
  if (!joinable_) return;
  pthread_join(native_of(native_), nullptr);
  joinable_ = false;
  if (stack_ != 0) give_back_stack(OwnedStack{std::exchange(stack_, 0), stack_length_, stack_guard_});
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
  // without memory for one, the system makes it as for any thread.
  const std::optional<OwnedStack> stack = take_stack(size, WORKER_STACK_GUARD);
  KnownStack known;
  if (stack && pthread_attr_setstack(&attr, reinterpret_cast<void*>(stack->base()), stack->usable()) == 0) {
    known = KnownStack{stack->base(), stack->guard};
  } else {
    (void)pthread_attr_setguardsize(&attr, WORKER_STACK_GUARD);
  }
  auto* data = new StartData{std::move(name), std::move(body)};
  pthread_t handle{};
  const int rc = start_system_thread(&handle, &attr, thread_start, data, known);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete data;
    if (stack) give_back_stack(*stack);
    return Unexpected<std::error_code>(std::error_code(rc, std::system_category()));
  }
  Thread thread;
  thread.native_ = static_cast<std::uintptr_t>(handle);
  thread.joinable_ = true;
  if (known.base != 0) {
    thread.stack_ = stack->mapping;
    thread.stack_length_ = stack->length;
    thread.stack_guard_ = stack->guard;
  } else if (stack) {
    give_back_stack(*stack);
  }
  return thread;
}

std::size_t current_thread_stack_size() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  std::size_t size = 0;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return size;
}

}  // namespace testrun::platform
