#pragma once
// Text for reports written from a signal or exception handler on a thread whose stack is
// nearly gone: no allocation, no locale, no library call. Each appends what fits in
// out[at, cap) and returns the new end.
#include <cstddef>
#include <cstdint>

namespace testrun::platform {

inline std::size_t append_text(char* out, std::size_t at, std::size_t cap, const char* text, std::size_t len) {
  for (std::size_t i = 0; i < len && at < cap; ++i) out[at++] = text[i];
  return at;
}

inline std::size_t append_decimal(char* out, std::size_t at, std::size_t cap, std::uint64_t value) {
  char digits[24];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0 && at < cap) out[at++] = digits[--n];
  return at;
}

// "\nthread '{name}' ({id}) " in out, from at; without a name the thread is "main" or
// "<unknown>".
inline std::size_t append_thread_label(char* out, std::size_t at, std::size_t cap, const char* name,
                                       std::size_t name_length, bool main_thread, std::uint64_t id) {
  at = append_text(out, at, cap, "\nthread '", 9);
  if (name_length > 0) {
    at = append_text(out, at, cap, name, name_length);
  } else if (main_thread) {
    at = append_text(out, at, cap, "main", 4);
  } else {
    at = append_text(out, at, cap, "<unknown>", 9);
  }
  at = append_text(out, at, cap, "' (", 3);
  at = append_decimal(out, at, cap, id);
  return append_text(out, at, cap, ") ", 2);
}

// The stack-overflow report, "\nthread '{name}' ({id}) has overflowed its stack\n", in out;
// returns its length.
inline std::size_t stack_overflow_report(char* out, std::size_t cap, const char* name, std::size_t name_length,
                                         bool main_thread, std::uint64_t id) {
  const std::size_t at = append_thread_label(out, 0, cap, name, name_length, main_thread, id);
  return append_text(out, at, cap, "has overflowed its stack\n", 25);
}

// The crash report, "\nthread '{name}' ({id}) crashed: {cause}\n", in out; returns its length.
inline std::size_t crash_report(char* out, std::size_t cap, const char* name, std::size_t name_length, bool main_thread,
                                std::uint64_t id, const char* cause) {
  std::size_t at = append_thread_label(out, 0, cap, name, name_length, main_thread, id);
  at = append_text(out, at, cap, "crashed: ", 9);
  std::size_t cause_length = 0;
  while (cause[cause_length] != '\0') ++cause_length;
  at = append_text(out, at, cap, cause, cause_length);
  return append_text(out, at, cap, "\n", 1);
}

}  // namespace testrun::platform
