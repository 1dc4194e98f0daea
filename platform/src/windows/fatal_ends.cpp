#include "testrun/platform/fatal_ends.hpp"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "stack_guard.hpp"
#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/signal_safe_text.hpp"
#include "testrun/platform/thread_identity.hpp"
#include "thread_names.hpp"

namespace testrun::platform {
namespace {

// Stack kept back for the handler when a thread's stack overflows.
constexpr ULONG HANDLER_STACK = 64 * 1024;

// The exceptions that are a crash of the thread that raised them, by name.
struct CrashException {
  DWORD code;
  const char* name;
};
constexpr CrashException CRASH_EXCEPTIONS[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_IN_PAGE_ERROR, "EXCEPTION_IN_PAGE_ERROR"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
};

std::atomic<CrashOutputHook> g_crash_output_hook{nullptr};
std::atomic<FatalEndHook> g_fatal_end_hook{nullptr};
LPTOP_LEVEL_EXCEPTION_FILTER g_previous_filter = nullptr;

// The first fatal end (a crash, an abort, a console event, exit() during a run) claims the
// process's end for its thread: only it reports, runs the hook and ends the process, with
// its own status. Any later one waits for it. (Windows copies no process: there is no fork
// to tell apart.)
std::atomic<DWORD> g_ending_thread{0};
std::atomic<UINT> g_ending_status{101};

enum class Claim { Won, HeldHere, HeldElsewhere };

Claim claim_the_end(UINT status) {
  const DWORD self = GetCurrentThreadId();
  DWORD holder = 0;
  if (g_ending_thread.compare_exchange_strong(holder, self)) {
    g_ending_status.store(status);
    return Claim::Won;
  }
  return holder == self ? Claim::HeldHere : Claim::HeldElsewhere;
}

// The first fatal end is under way on another thread, and ends the process.
[[noreturn]] void wait_for_the_end() {
  for (;;) Sleep(INFINITE);
}

// What abort() ends the process with, by the runtime's default for SIGABRT.
constexpr UINT ABORT_STATUS = 3;

void write_handle(DWORD which, const char* bytes, std::size_t length) {
  const HANDLE handle = GetStdHandle(which);
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes, static_cast<DWORD>(length), &written, nullptr) || written == 0) return;
    bytes += written;
    length -= written;
  }
}

// The start of the calling thread's sentinel page (see guard_thread_stack), in a slot of the
// system's thread-local storage, which the handler can read with next to no stack.
DWORD sentinel_slot() {
  static const DWORD slot = TlsAlloc();
  return slot;
}

std::size_t page_size() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// Whether the exception is the touch of the calling thread's sentinel page.
bool hit_sentinel(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode != STATUS_GUARD_PAGE_VIOLATION || record.NumberParameters < 2) return false;
  const auto sentinel = reinterpret_cast<std::uintptr_t>(TlsGetValue(sentinel_slot()));
  const auto address = static_cast<std::uintptr_t>(record.ExceptionInformation[1]);
  return sentinel != 0 && address >= sentinel && address - sentinel < 0x10000;
}

// Runs on the overflowing thread, on what is left of its stack: no allocation, no locks, and
// no thread_local (the runtime's emulated TLS calls into the threads library).
LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW && !hit_sentinel(*info->ExceptionRecord)) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  std::size_t name_length = 0;
  const char* name = signal_safe_thread_name(name_length);
  char message[256 + 96];
  const std::size_t at =
      stack_overflow_report(message, sizeof message, name, name_length, is_main_thread(), GetCurrentThreadId());
  write_handle(STD_ERROR_HANDLE, message, at);
  abort_process();
}

// Only for exceptions nobody handles: code that catches its own faults (the system's among
// them) is no crash. Writes the test's output, then the message, leaves the files behind
// and ends with the exception's own status.
LONG WINAPI on_unhandled(EXCEPTION_POINTERS* info) {
  // The runtime's own filter comes first: it hands a fault to a handler installed with
  // signal(), and what that handles is no crash.
  if (g_previous_filter != nullptr) {
    const LONG previous = g_previous_filter(info);
    if (previous != EXCEPTION_CONTINUE_SEARCH) return previous;
  }
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  const char* cause = nullptr;
  for (const CrashException& crash : CRASH_EXCEPTIONS) {
    if (crash.code == code) cause = crash.name;
  }
  if (cause == nullptr) return EXCEPTION_CONTINUE_SEARCH;
  switch (claim_the_end(code)) {
    case Claim::HeldElsewhere:
      wait_for_the_end();
    case Claim::HeldHere:
      // A fault while this thread ends the process for an earlier cause: it ends as that one.
      TerminateProcess(GetCurrentProcess(), g_ending_status.load());
      return EXCEPTION_CONTINUE_SEARCH;
    case Claim::Won:
      break;
  }
  {
    if (const CrashOutputHook hook = g_crash_output_hook.load()) {
      const std::string_view output = hook();
      write_handle(STD_OUTPUT_HANDLE, output.data(), output.size());
    }
    std::size_t name_length = 0;
    const char* name = signal_safe_thread_name(name_length);
    char message[256 + 128];
    const std::size_t at =
        crash_report(message, sizeof message, name, name_length, is_main_thread(), GetCurrentThreadId(), cause);
    write_handle(STD_ERROR_HANDLE, message, at);
    if (const FatalEndHook hook = g_fatal_end_hook.load()) hook(cause);
  }
  // What the system does with an unhandled exception, without a debugger to ask.
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_CONTINUE_SEARCH;
}

// abort() and raise(SIGABRT) alike then end as the runtime's default does.
void on_abort_signal(int) {
  switch (claim_the_end(ABORT_STATUS)) {
    case Claim::HeldElsewhere:
      wait_for_the_end();
    case Claim::HeldHere:
      break;
    case Claim::Won:
      if (const FatalEndHook hook = g_fatal_end_hook.load()) hook("SIGABRT");
      break;
  }
  (void)std::signal(SIGABRT, SIG_DFL);
  (void)std::raise(SIGABRT);
}

BOOL WINAPI on_console_event(DWORD event) {
  const char* cause = event == CTRL_C_EVENT       ? "CTRL_C_EVENT"
                      : event == CTRL_BREAK_EVENT ? "CTRL_BREAK_EVENT"
                      : event == CTRL_CLOSE_EVENT ? "CTRL_CLOSE_EVENT"
                                                  : nullptr;
  if (cause == nullptr) return FALSE;
  // The system's own handling ends the process with this status.
  constexpr UINT control_c_exit = 0xC000013AU;
  switch (claim_the_end(control_c_exit)) {
    case Claim::HeldElsewhere:
      wait_for_the_end();
    case Claim::HeldHere:
      break;
    case Claim::Won:
      if (const FatalEndHook hook = g_fatal_end_hook.load()) hook(cause);
      break;
  }
  // The system's own handling goes on: the process ends as it would have.
  return FALSE;
}

}  // namespace

void install_fault_handler_once() {
  static std::once_flag once;
  // First in line: the report must come before any other handler runs on the spent stack.
  std::call_once(once, [] {
    AddVectoredExceptionHandler(1, on_exception);
    g_previous_filter = SetUnhandledExceptionFilter(on_unhandled);
  });
}

void set_crash_output_hook(CrashOutputHook hook) { g_crash_output_hook.store(hook); }

void set_fatal_end_hook(FatalEndHook hook) {
  g_fatal_end_hook.store(hook);
  static std::once_flag once;
  if (hook != nullptr) {
    std::call_once(once, [] {
      (void)std::signal(SIGABRT, on_abort_signal);
      (void)SetConsoleCtrlHandler(on_console_event, TRUE);
    });
  }
}

void run_fatal_end_hook(const char* cause) {
  switch (claim_the_end(101)) {
    case Claim::HeldElsewhere:
      wait_for_the_end();
    case Claim::HeldHere:
      return;
    case Claim::Won:
      if (const FatalEndHook hook = g_fatal_end_hook.load()) hook(cause);
      return;
  }
}

// The system reports the limits of every thread's stack cheaply: what its maker knows adds
// nothing.
void guard_thread_stack(const KnownStack&) {
  // Where the system grows stacks page by page, it raises the overflow with this much
  // stack left for the handler.
  ULONG guarantee = HANDLER_STACK;
  (void)SetThreadStackGuarantee(&guarantee);
  // Where the whole stack is committed up front (Wine), the overflow comes only at the
  // last page, with too little stack left to report it. A guard page of our own, the
  // handler's stack above the end, reports it while there is room.
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  const std::uintptr_t sentinel = low + HANDLER_STACK;
  MEMORY_BASIC_INFORMATION region{};
  if (sentinel + page_size() < high && VirtualQuery(reinterpret_cast<void*>(sentinel), &region, sizeof region) != 0 &&
      region.State == MEM_COMMIT) {
    DWORD previous = 0;
    if (VirtualProtect(reinterpret_cast<void*>(sentinel), page_size(), PAGE_READWRITE | PAGE_GUARD, &previous)) {
      TlsSetValue(sentinel_slot(), reinterpret_cast<void*>(sentinel));
    }
  }
}

// The guarantee and the sentinel go with the thread's stack. The sentinel stays recorded: a
// touch of its page after this must still be told apart from a fault of someone else's.
void release_thread_stack_guard() {}

void install_stack_overflow_handler() {
  install_fault_handler_once();
  guard_thread_stack();
}

}  // namespace testrun::platform
