/*
 * Puts the planned tests into an order that depends on the seed and on their names: the names are
 * hashed once in their incoming order, then each step hashes the previous state with that value
 * and picks the next swap from it.
 */
#include "testrun/core/internal/shuffle.hpp"

#include <utility>

#include "testrun/core/internal/siphash.hpp"

namespace testrun::core {

std::uint64_t names_hash(std::span<const PlannedTest> cases) {
  SipHasher13 hasher(0, 0);
  hasher.write_u64(cases.size());
  for (const auto& planned : cases) {
    hasher.write_u64(2);
    hasher.write(planned.test.name);
    hasher.write("\xFF");
    hasher.write_u64(0);
  }
  return hasher.finish();
}

void shuffle_cases(std::uint64_t seed, std::vector<PlannedTest>& cases) {
  const std::uint64_t names = names_hash(cases);
  const std::size_t n = cases.size();
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < n; ++i) {
    SipHasher13 hasher(0, 0);
    hasher.write_u64(state);
    hasher.write_u64(names);
    state = hasher.finish();
    // n - i is at least 1 here, so the modulo is defined and j stays in [i, n).
    const std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    if (j != i) std::swap(cases[i], cases[j]);
  }
}

}  // namespace testrun::core
