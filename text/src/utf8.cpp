/*
 * Checks, repairs, counts, decodes and encodes UTF-8. sequence_length judges a single sequence and
 * well_formed_prefix repeats it up to the first ill-formed one; is_valid_utf8 and lossy_utf8 both
 * build on that scan, so they agree on what is ill-formed. Counting and decoding make no checks of
 * their own and rely on well-formed input.
 */
#include "testrun/text/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testrun::text {
namespace {

// Length of the well-formed sequence starting at i, or 0 with `bad` set to the length of
// the maximal subpart to replace (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  // Only the second byte can have a narrower range, set by the lead: E0 and F0 exclude overlong
  // forms, ED excludes surrogates and F4 excludes values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) {
      bad = k;
      return 0;
    }
    const unsigned char b = byte(i + k);
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) {
      // The byte that failed is left out, since it may start a sequence itself: E2 82 41 gives 2,
      // and the 41 is kept as A.
      bad = k;
      return 0;
    }
  }
  return need + 1;
}

}  // namespace

std::size_t well_formed_prefix(std::string_view bytes, std::size_t& bad) {
  const std::size_t size = bytes.size();
  const char* const data = bytes.data();
  std::size_t i = 0;
  bad = 0;
  while (i < size) {
    // Printed output is mostly ASCII: eight bytes at a time while no high bit is set.
    while (size - i >= 8) {
      std::uint64_t word = 0;
      // memcpy allows any alignment, and byte order does not matter because the mask is the same
      // for each byte.
      std::memcpy(&word, data + i, 8);
      if ((word & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i == size) break;
    const std::size_t n = sequence_length(bytes, i, bad);
    if (n == 0) return i;
    i += n;
  }
  // sequence_length leaves 1 here even after a well-formed sequence, so the end has to reset it.
  bad = 0;
  return size;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t bad = 0;
  return well_formed_prefix(bytes, bad) == bytes.size();
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  std::size_t bad = 0;
  std::size_t valid = well_formed_prefix(bytes, bad);
  if (valid == bytes.size()) return std::string(bytes);
  out.reserve(bytes.size() + 8);
  while (!bytes.empty()) {
    out.append(bytes.substr(0, valid));
    if (bad != 0) out += REPLACEMENT_CHARACTER;
    // Short of the end, bad is at least 1, so each round consumes something and the loop ends.
    bytes.remove_prefix(valid + bad);
    valid = well_formed_prefix(bytes, bad);
  }
  return out;
}

std::size_t scalar_count(std::string_view well_formed) {
  std::size_t count = 0;
  for (const char c : well_formed) {
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
  }
  return count;
}

std::size_t utf8_sequence_length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte < 0x80) return 1;
  if (byte < 0xE0) return 2;
  if (byte < 0xF0) return 3;
  return 4;
}

char32_t next_scalar(std::string_view well_formed, std::size_t& at) {
  const std::size_t length = utf8_sequence_length(well_formed[at]);
  const auto byte = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(well_formed[at + k]));
  };
  // Indexed by sequence length, 1 to 4; entry 0 only fills the gap.
  static constexpr char32_t lead_mask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = byte(0) & lead_mask[length];
  // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(k) & 0x3F);
  at += length;
  return c;
}

void append_utf8(std::string& out, char32_t scalar) {
  if (scalar < 0x80) {
    out += static_cast<char>(scalar);
  } else if (scalar < 0x800) {
    out += static_cast<char>(0xC0 | (scalar >> 6));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else if (scalar < 0x10000) {
    out += static_cast<char>(0xE0 | (scalar >> 12));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (scalar >> 18));
    out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (scalar & 0x3F));
  }
}

}  // namespace testrun::text
