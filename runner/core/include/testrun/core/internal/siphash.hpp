#pragma once
// SipHash over byte strings, written here so that the shuffle order is the same with every
// compiler and standard library. SipHash-1-3 drives the shuffle; the round counts are
// parameters so that the implementation can also be checked against the published 2-4
// vectors.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace testrun::core {

template <int CompressionRounds, int FinalizationRounds>
class SipHasher {
public:
  SipHasher(std::uint64_t key0, std::uint64_t key1);

  // Feeds bytes; feeding a string in pieces hashes the same as feeding it whole.
  void write(std::string_view bytes);
  // Feeds the integer as eight bytes, least significant first.
  void write_u64(std::uint64_t value);
  // The hash of everything fed so far; the hasher is left unchanged.
  std::uint64_t finish() const;

private:
  void compress(std::uint64_t word);

  std::uint64_t v0_, v1_, v2_, v3_;
  std::uint64_t tail_ = 0;  // pending bytes, least significant first
  std::size_t tail_length_ = 0;
  std::uint64_t length_ = 0;  // total bytes fed, modulo 2^64
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

extern template class SipHasher<1, 3>;
extern template class SipHasher<2, 4>;

// SipHash-1-3 of the bytes under the given key.
std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::string_view bytes);

}  // namespace testrun::core
