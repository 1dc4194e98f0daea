#include "platform/stack_overflow.hpp"

#include <windows.h>

#include <cstdint>
#include <mutex>

#include "platform/process_exit.hpp"
#include "platform/thread_identity.hpp"
#include "stack_guard.hpp"
#include "thread_names.hpp"

namespace platform {
namespace {

// Stack kept back for the handler when a thread's stack overflows.
constexpr ULONG kHandlerStack = 32 * 1024;

std::size_t append_text(char* out, std::size_t at, std::size_t cap, const char* text, std::size_t len) {
  for (std::size_t i = 0; i < len && at < cap; ++i) out[at++] = text[i];
  return at;
}

std::size_t append_decimal(char* out, std::size_t at, std::size_t cap, std::uint64_t value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0 && at < cap) out[at++] = digits[--n];
  return at;
}

// Runs on the overflowing thread, on what is left of its stack: no allocation, no locks.
LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  if (info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
  std::size_t name_length = 0;
  const char* name = signal_safe_thread_name(name_length);
  char message[256 + 96];
  const std::size_t cap = sizeof message;
  std::size_t at = append_text(message, 0, cap, "\nthread '", 9);
  if (name_length > 0) {
    at = append_text(message, at, cap, name, name_length);
  } else if (is_main_thread()) {
    at = append_text(message, at, cap, "main", 4);
  } else {
    at = append_text(message, at, cap, "<unknown>", 9);
  }
  at = append_text(message, at, cap, "' (", 3);
  at = append_decimal(message, at, cap, GetCurrentThreadId());
  at = append_text(message, at, cap, ") has overflowed its stack\n", 27);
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
  ULONG guarantee = kHandlerStack;
  (void)SetThreadStackGuarantee(&guarantee);
}

void install_stack_overflow_handler() {
  install_fault_handler_once();
  guard_thread_stack();
}

}  // namespace platform
