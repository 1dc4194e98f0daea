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

}  // namespace testrun::platform
