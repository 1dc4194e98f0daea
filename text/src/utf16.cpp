/*
 * Converts between UTF-16 and UTF-8 in a way that keeps unpaired surrogates. Towards UTF-8, a
 * surrogate pair is joined into one scalar value, while a lone surrogate is written as three
 * bytes. Towards UTF-16, those three-byte forms are picked out first, and the stretches between
 * them pass through lossy_utf8, so that next_scalar is given only well-formed text.
 */
#include "testrun/text/utf16.hpp"

#include "testrun/text/utf8.hpp"

namespace testrun::text {
namespace {

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The three-byte form of any value below 0x10000, surrogates included.
void append_three_bytes(std::string& out, char32_t value) {
  out += static_cast<char>(0xE0 | (value >> 12));
  out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (value & 0x3F));
}

// Appends the UTF-16 of well-formed UTF-8.
void append_utf16(std::u16string& out, std::string_view valid) {
  for (std::size_t at = 0; at < valid.size();) {
    const char32_t scalar = next_scalar(valid, at);
    if (scalar < 0x10000) {
      out += static_cast<char16_t>(scalar);
    } else {
      // U+1F600 less 0x10000 is 0xF600: its upper ten bits give 0xD83D and its lower ten 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF));
    }
  }
}

// The surrogate a well-formed three-byte sequence at `at` encodes (ED A0..BF 80..BF), or 0.
char16_t surrogate_at(std::string_view utf8, std::size_t at) {
  if (at + 2 >= utf8.size() || static_cast<unsigned char>(utf8[at]) != 0xED) return 0;
  const auto second = static_cast<unsigned char>(utf8[at + 1]);
  const auto third = static_cast<unsigned char>(utf8[at + 2]);
  if (second < 0xA0 || second > 0xBF || third < 0x80 || third > 0xBF) return 0;
  // ED A0 80 gives 0xD000 | 0x800 = 0xD800. No surrogate is 0, so 0 is free to mean that there is
  // none.
  return static_cast<char16_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F));
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    // A high surrogate not followed by a low one falls through alone, which leaves the next unit
    // free to start a pair.
    if (is_high_surrogate(unit) && i + 1 < utf16.size() && is_low_surrogate(utf16[i + 1])) {
      const char32_t scalar =
          0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
      append_utf8(out, scalar);
      ++i;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      append_three_bytes(out, unit);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

std::u16string utf16_from_utf8(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (const char16_t surrogate = surrogate_at(utf8, at)) {
      out += surrogate;
      at += 3;
      continue;
    }
    // The rest up to the next surrogate form is decoded as (repaired) UTF-8.
    std::size_t end = at + 1;
    while (end < utf8.size() && surrogate_at(utf8, end) == 0) ++end;
    // Cutting here splits no valid sequence, because a surrogate form starts with ED, which is
    // never a continuation byte.
    append_utf16(out, lossy_utf8(utf8.substr(at, end - at)));
    at = end;
  }
  return out;
}

}  // namespace testrun::text
