#include "testrun/platform/stack_overflow.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "signal_safe_text.hpp"
#include "stack_guard.hpp"
#include "testrun/platform/thread_identity.hpp"
#include "thread_names.hpp"

namespace testrun::platform {
namespace {

// What the signal handler may read: plain data only, so reading it is async-signal-safe.
struct GuardInfo {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;  // exclusive; low == high means unknown
};

thread_local GuardInfo t_guard;
thread_local void* t_altstack = nullptr;

std::once_flag g_handler_once;
struct sigaction g_previous_segv {};
struct sigaction g_previous_bus {};

std::size_t page_size() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

void restore_and_return(int signal, siginfo_t* info, void* context, const struct sigaction& previous) {
  // Not ours: hand the fault to whoever handled it before, or let it take its default
  // effect when the faulting instruction runs again.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
}

void on_fault(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const GuardInfo guard = t_guard;
  if (guard.low < guard.high && address >= guard.low && address < guard.high) {
    std::size_t name_length = 0;
    const char* name = signal_safe_thread_name(name_length);
    char message[256 + 96];
    const std::size_t at = stack_overflow_report(message, sizeof message, name, name_length, is_main_thread(),
                                                 static_cast<std::uint64_t>(syscall(SYS_gettid)));
    std::size_t written = 0;
    while (written < at) {
      const ssize_t n = ::write(STDERR_FILENO, message + written, at - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    std::abort();
  }
  restore_and_return(signal, info, context, signal == SIGBUS ? g_previous_bus : g_previous_segv);
}

// The lowest address the main thread's stack may grow down to: the end of its mapping less
// the stack size limit. The kernel puts the executable's file name (AT_EXECFN) at the very
// top of that mapping, so its end rounded up to a page is the mapping's end. This spares
// the main thread pthread_getattr_np, which reads and parses /proc/self/maps, a noticeable
// part of the start-up of a short run such as a listing.
std::optional<std::uintptr_t> main_stack_base() {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const unsigned long file_name = getauxval(AT_EXECFN);
  if (file_name == 0) return std::nullopt;
  const std::size_t page = page_size();
  const std::uintptr_t name_end = file_name + std::strlen(reinterpret_cast<const char*>(file_name)) + 1;
  const std::uintptr_t top = (name_end + page - 1) / page * page;
  if (limit.rlim_cur >= top) return std::nullopt;
  return top - static_cast<std::uintptr_t>(limit.rlim_cur);
}

// The calling thread's guard range: faults just below the lowest usable stack address.
// glibc has placed the guard both inside and below the reported stack over the years, so
// a window on both sides of the base counts.
void record_guard(bool main_thread) {
  const std::size_t page = page_size();
  if (main_thread) {
    // The stack grows on demand up to its limit; the kernel keeps a gap below. Without a
    // finite limit the lowest address depends on the mappings below: glibc reads them.
    if (const std::optional<std::uintptr_t> base = main_stack_base()) {
      t_guard.low = *base > 256 * page ? *base - 256 * page : 0;
      t_guard.high = *base + page;
      return;
    }
  }
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* stack_address = nullptr;
  std::size_t stack_size = 0;
  std::size_t guard_size = 0;
  pthread_attr_getstack(&attr, &stack_address, &stack_size);
  pthread_attr_getguardsize(&attr, &guard_size);
  pthread_attr_destroy(&attr);
  const std::size_t guard = std::max(guard_size, page);
  const auto base = reinterpret_cast<std::uintptr_t>(stack_address);
  const std::size_t below = main_thread ? 256 * page : guard + 16 * page;
  t_guard.low = base > below ? base - below : 0;
  t_guard.high = base + guard;
}

// Alternate signal stacks are kept for the next thread instead of being unmapped: a
// munmap in a process with several threads costs a TLB shootdown on every core, and a
// test run creates one thread per test.
std::mutex& altstack_pool_mutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<void*>& altstack_pool() {
  static auto* pool = new std::vector<void*>;
  return *pool;
}

std::size_t altstack_size() {
  static const std::size_t size = [] {
    const std::size_t page = page_size();
    std::size_t bytes = static_cast<std::size_t>(std::max<long>(sysconf(_SC_SIGSTKSZ), SIGSTKSZ));
    bytes = std::max<std::size_t>(bytes, 64 * 1024);
    return (bytes + page - 1) / page * page + page;  // one extra page as its own guard
  }();
  return size;
}

void install_altstack() {
  if (t_altstack != nullptr) return;
  // One the thread already has serves: sanitizer runtimes give every thread their own and
  // give back only the one in place when the thread ends.
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
      current.ss_size >= static_cast<std::size_t>(std::max<long>(sysconf(_SC_SIGSTKSZ), SIGSTKSZ))) {
    return;
  }
  const std::size_t page = page_size();
  const std::size_t total = altstack_size();
  void* mapping = nullptr;
  {
    std::lock_guard<std::mutex> lock(altstack_pool_mutex());
    if (!altstack_pool().empty()) {
      mapping = altstack_pool().back();
      altstack_pool().pop_back();
    }
  }
  if (mapping == nullptr) {
    mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) return;
    mprotect(mapping, page, PROT_NONE);
  }
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping) + page;
  stack.ss_size = total - page;
  stack.ss_flags = 0;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(mapping, total);
    return;
  }
  t_altstack = mapping;
}

}  // namespace

void install_fault_handler_once() {
  std::call_once(g_handler_once, [] {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &g_previous_segv);
    sigaction(SIGBUS, &action, &g_previous_bus);
  });
}

void guard_thread_stack() {
  install_altstack();
  record_guard(false);
}

void release_thread_stack_guard() {
  if (t_altstack == nullptr) return;
  stack_t disable{};
  disable.ss_flags = SS_DISABLE;
  sigaltstack(&disable, nullptr);
  {
    std::lock_guard<std::mutex> lock(altstack_pool_mutex());
    altstack_pool().push_back(t_altstack);
  }
  t_altstack = nullptr;
}

void install_stack_overflow_handler() {
  install_fault_handler_once();
  install_altstack();
  record_guard(is_main_thread());
}

}  // namespace testrun::platform
