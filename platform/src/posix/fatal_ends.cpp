#include "testrun/platform/fatal_ends.hpp"

#include <pthread.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "stack_guard.hpp"
#include "testrun/platform/signal_safe_text.hpp"
#include "testrun/platform/thread_identity.hpp"
#include "thread_names.hpp"
#include "write_every_byte.hpp"

namespace testrun::platform {
namespace {

// What the signal handler may read: plain data only, so reading it is async-signal-safe.
struct GuardInfo {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;  // exclusive; low == high means unknown
};

thread_local GuardInfo t_guard;
thread_local void* t_altstack = nullptr;

// How far below a thread's lowest usable stack address a fault still counts as its stack
// overflowing: a function with a large frame moves the stack pointer that far past the
// guard before its first touch.
constexpr std::uintptr_t OVERFLOW_REACH = 1024 * 1024;

std::once_flag g_handler_once;

// The signals of a crash, with what was in place before ours.
struct CrashSignal {
  int number;
  const char* name;
  struct sigaction previous;
};
CrashSignal g_crash_signals[] = {
    {SIGSEGV, "SIGSEGV", {}}, {SIGBUS, "SIGBUS", {}}, {SIGFPE, "SIGFPE", {}}, {SIGILL, "SIGILL", {}}};

// The signals that end the process from outside (and abort's), while a fatal-end hook is set.
struct EndSignal {
  int number;
  const char* name;
};
constexpr EndSignal END_SIGNALS[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}, {SIGABRT, "SIGABRT"}};

std::atomic<CrashOutputHook> g_crash_output_hook{nullptr};
std::atomic<FatalEndHook> g_fatal_end_hook{nullptr};
std::once_flag g_end_signals_once;

// The process whose handlers these are; a copy made by fork ends its own way, leaving the
// hook and the claim below to the original.
std::atomic<pid_t> g_owner_process{0};

// The first fatal end (a crash, a signal, exit() during a run) claims the process's end for
// its thread: only it reports, runs the hook and ends the process, by its own signal (0:
// by a status of its own). Any later one waits for it.
std::atomic<pid_t> g_ending_thread{0};
std::atomic<int> g_ending_signal{0};

enum class Claim { Won, HeldHere, HeldElsewhere, NotOurs };

Claim claim_the_end(int signal) {
  if (::getpid() != g_owner_process.load()) return Claim::NotOurs;
  const auto self = static_cast<pid_t>(syscall(SYS_gettid));
  pid_t holder = 0;
  if (g_ending_thread.compare_exchange_strong(holder, self)) {
    g_ending_signal.store(signal);
    return Claim::Won;
  }
  return holder == self ? Claim::HeldHere : Claim::HeldElsewhere;
}

// The first fatal end is under way on another thread, and ends the process.
[[noreturn]] void wait_for_the_end() {
  for (;;) pause();
}

// Ends the process by the signal now, default action, whatever the thread blocks.
[[noreturn]] void end_by(int signal) {
  if (signal != 0) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
  }
  _exit(101);
}

// Asked once: every thread start needs it.
std::size_t page_size() {
  static const std::size_t size = [] {
    const long reported = sysconf(_SC_PAGESIZE);
    return reported > 0 ? static_cast<std::size_t>(reported) : std::size_t{4096};
  }();
  return size;
}

void write_stderr(const char* bytes, std::size_t length) {
  (void)write_every_byte(STDERR_FILENO, std::string_view(bytes, length));
}

void write_stdout(std::string_view bytes) { (void)write_every_byte(STDOUT_FILENO, bytes); }

std::uintptr_t stack_pointer_of(void* context) {
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.sp);
#else
  (void)context;
  return 0;
#endif
}

// A fault at the guard, or anywhere a large frame reaches below it, or with the stack
// pointer itself already past the stack's end.
bool is_stack_overflow(const GuardInfo& guard, std::uintptr_t address, std::uintptr_t stack_pointer) {
  if (guard.low >= guard.high) return false;
  const auto in_reach = [&](std::uintptr_t at) { return at >= guard.low && at < guard.high; };
  return in_reach(address) || (stack_pointer != 0 && in_reach(stack_pointer));
}

[[noreturn]] void report_overflow() {
  std::size_t name_length = 0;
  const char* name = signal_safe_thread_name(name_length);
  char message[256 + 96];
  const std::size_t at = stack_overflow_report(message, sizeof message, name, name_length, is_main_thread(),
                                               static_cast<std::uint64_t>(syscall(SYS_gettid)));
  write_stderr(message, at);
  std::abort();
}

// The test's output first, then the message: the last thing visible is what crashed.
void report_crash(const char* cause) {
  if (const CrashOutputHook hook = g_crash_output_hook.load()) write_stdout(hook());
  std::size_t name_length = 0;
  const char* name = signal_safe_thread_name(name_length);
  char message[256 + 128];
  const std::size_t at = crash_report(message, sizeof message, name, name_length, is_main_thread(),
                                      static_cast<std::uint64_t>(syscall(SYS_gettid)), cause);
  write_stderr(message, at);
}

// Ends the process as the signal would have without us: the default action, when the
// handler returns for a signal that was sent (info null or from a process), or when the
// faulting instruction runs again.
void die_by(int signal, const siginfo_t* info) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // Blocked while the handler runs, so it arrives as soon as the handler returns.
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

void on_fault(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if ((signal == SIGSEGV || signal == SIGBUS) && is_stack_overflow(t_guard, address, stack_pointer_of(context))) {
    report_overflow();
  }
  CrashSignal* crash = nullptr;
  for (CrashSignal& candidate : g_crash_signals) {
    if (candidate.number == signal) crash = &candidate;
  }
  if (crash == nullptr) return;
  const struct sigaction& previous = crash->previous;
  const bool handled_before =
      ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) ||
      (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr);
  switch (claim_the_end(signal)) {
    case Claim::HeldElsewhere:
      wait_for_the_end();
    case Claim::HeldHere:
      // A fault again after the earlier handler's turn is that handler's again; any other,
      // while this thread ends the process for an earlier cause, ends it as that one.
      if (!handled_before || g_ending_signal.load() != signal) end_by(g_ending_signal.load());
      break;
    case Claim::Won:
      report_crash(crash->name);
      if (const FatalEndHook hook = g_fatal_end_hook.load()) hook(crash->name);
      break;
    case Claim::NotOurs:
      report_crash(crash->name);
      break;
  }
  // Not ours to end: hand the fault to whoever handled it before.
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN && previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
    return;
  }
  die_by(signal, info);
}

void on_end_signal(int signal, siginfo_t*, void*) {
  switch (claim_the_end(signal)) {
    case Claim::HeldElsewhere:
      wait_for_the_end();
    case Claim::HeldHere:
      // This thread was interrupted ending the process for an earlier cause (exit() during
      // the run): that end goes on when the handler returns.
      return;
    case Claim::Won:
      for (const EndSignal& end : END_SIGNALS) {
        if (end.number != signal) continue;
        if (const FatalEndHook hook = g_fatal_end_hook.load()) hook(end.name);
      }
      break;
    case Claim::NotOurs:
      break;
  }
  // Nothing runs again to raise it: sent once more, it ends the process on return.
  die_by(signal, nullptr);
}

// While a fatal end's handler writes its files, the other ends wait on this thread: blocked
// here, and made to wait on the others.
sigset_t end_signal_mask() {
  sigset_t mask;
  sigemptyset(&mask);
  for (const EndSignal& end : END_SIGNALS) sigaddset(&mask, end.number);
  return mask;
}

void install_end_signals() {
  for (const EndSignal& end : END_SIGNALS) {
    struct sigaction previous {};
    if (sigaction(end.number, nullptr, &previous) != 0) continue;
    // Ignored from the start (nohup, a background job) stays ignored; someone else's
    // handler stays theirs.
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_sigaction = on_end_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    action.sa_mask = end_signal_mask();
    sigaction(end.number, &action, nullptr);
  }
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
      const std::uintptr_t below = std::max<std::uintptr_t>(256 * page, OVERFLOW_REACH);
      t_guard.low = *base > below ? *base - below : 0;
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
  const std::size_t below = std::max<std::size_t>(main_thread ? 256 * page : 0, guard + OVERFLOW_REACH);
  t_guard.low = base > below ? base - below : 0;
  t_guard.high = base + guard;
}

// The guard range of a thread whose stack's maker knows it, as record_guard derives it.
void record_known_guard(const KnownStack& known) {
  const std::size_t guard = std::max(known.guard, page_size());
  const std::size_t below = guard + OVERFLOW_REACH;
  t_guard.low = known.base > below ? known.base - below : 0;
  t_guard.high = known.base + guard;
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
    g_owner_process.store(::getpid());
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    action.sa_mask = end_signal_mask();
    for (CrashSignal& crash : g_crash_signals) sigaction(crash.number, &action, &crash.previous);
  });
}

void set_crash_output_hook(CrashOutputHook hook) { g_crash_output_hook.store(hook); }

void set_fatal_end_hook(FatalEndHook hook) {
  g_owner_process.store(::getpid());
  g_fatal_end_hook.store(hook);
  if (hook != nullptr) std::call_once(g_end_signals_once, install_end_signals);
}

void run_fatal_end_hook(const char* cause) {
  switch (claim_the_end(0)) {
    case Claim::HeldElsewhere:
      wait_for_the_end();
    case Claim::HeldHere:
    case Claim::NotOurs:
      return;
    case Claim::Won:
      if (const FatalEndHook hook = g_fatal_end_hook.load()) hook(cause);
      return;
  }
}

void guard_thread_stack(const KnownStack& known) {
  install_altstack();
  // pthread_getattr_np also reads the thread's processor affinity, which costs a system
  // call and several allocations on every thread.
  if (known.base != 0) {
    record_known_guard(known);
  } else {
    record_guard(false);
  }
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
