/*
 * Computes SipHash incrementally: writes gather bytes little-endian into a 64-bit tail, each full
 * word goes through C rounds, and finish adds the length byte and D closing rounds. How the input
 * is split across writes does not change the result.
 */
#include "testrun/core/internal/siphash.hpp"

#include <bit>

namespace testrun::core {
namespace {

// Holds references, so that passing a State by value to sip_round still changes the hasher's own
// words.
struct State {
  std::uint64_t& v0;
  std::uint64_t& v1;
  std::uint64_t& v2;
  std::uint64_t& v3;
};

void sip_round(State s) {
  s.v0 += s.v1;
  s.v1 = std::rotl(s.v1, 13);
  s.v1 ^= s.v0;
  s.v0 = std::rotl(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = std::rotl(s.v3, 16);
  s.v3 ^= s.v2;
  s.v0 += s.v3;
  s.v3 = std::rotl(s.v3, 21);
  s.v3 ^= s.v0;
  s.v2 += s.v1;
  s.v1 = std::rotl(s.v1, 17);
  s.v1 ^= s.v2;
  s.v2 = std::rotl(s.v2, 32);
}

}  // namespace

template <int C, int D>
SipHasher<C, D>::SipHasher(std::uint64_t key0, std::uint64_t key1)
    : v0_(key0 ^ 0x736f6d6570736575ULL),
      v1_(key1 ^ 0x646f72616e646f6dULL),
      v2_(key0 ^ 0x6c7967656e657261ULL),
      v3_(key1 ^ 0x7465646279746573ULL) {}

template <int C, int D>
void SipHasher<C, D>::compress(std::uint64_t word) {
  v3_ ^= word;
  for (int i = 0; i < C; ++i) sip_round({v0_, v1_, v2_, v3_});
  v0_ ^= word;
}

template <int C, int D>
void SipHasher<C, D>::write(std::string_view bytes) {
  length_ += bytes.size();
  for (const char c : bytes) {
    // The cast to unsigned char keeps bytes above 0x7F from sign-extending over the higher bytes
    // of the tail.
    tail_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * tail_length_);
    if (++tail_length_ == 8) {
      compress(tail_);
      tail_ = 0;
      tail_length_ = 0;
    }
  }
}

template <int C, int D>
void SipHasher<C, D>::write_u64(std::uint64_t value) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(static_cast<unsigned char>(value >> (8 * i)));
  write(std::string_view(bytes, sizeof bytes));
}

template <int C, int D>
std::uint64_t SipHasher<C, D>::finish() const {
  // Works on a copy, so the hasher can take further writes and be finished again.
  SipHasher copy = *this;
  // At most 7 bytes wait in the tail, which leaves the top byte free for the length modulo 256.
  const std::uint64_t last = copy.tail_ | ((copy.length_ & 0xFFU) << 56);
  copy.compress(last);
  copy.v2_ ^= 0xFF;
  for (int i = 0; i < D; ++i) sip_round({copy.v0_, copy.v1_, copy.v2_, copy.v3_});
  return copy.v0_ ^ copy.v1_ ^ copy.v2_ ^ copy.v3_;
}

template class SipHasher<1, 3>;
template class SipHasher<2, 4>;

std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::string_view bytes) {
  SipHasher13 hasher(key0, key1);
  hasher.write(bytes);
  return hasher.finish();
}

}  // namespace testrun::core
