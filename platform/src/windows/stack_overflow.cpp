#include "testrun/platform/stack_overflow.hpp"

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "signal_safe_text.hpp"
#include "stack_guard.hpp"
#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/thread_identity.hpp"
#include "thread_names.hpp"

namespace testrun::platform {
namespace {

// Stack kept back for the handler when a thread's stack overflows.
constexpr ULONG HANDLER_STACK = 64 * 1024;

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
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, static_cast<DWORD>(at), &written, nullptr);
  abort_process();
}

}  // namespace

void install_fault_handler_once() {
  static std::once_flag once;
  // First in line: the report must come before any other handler runs on the spent stack.
  std::call_once(once, [] { AddVectoredExceptionHandler(1, on_exception); });
}

void guard_thread_stack() {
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
