#pragma once
// The seeded shuffle of a run's tests: a function of the seed and the case names only, so
// the same seed gives the same order on every machine.
#include <cstdint>
#include <span>
#include <vector>

#include "testrun/model/test_case.hpp"

namespace testrun::core {

// A selected case with the sequence number it got before any shuffle.
struct PlannedTest {
  model::TestId id = 0;
  model::TestCase test;
};

// SipHash-1-3 (zero key) of: the number of cases; then per case the integer 2, the name's
// bytes, one byte 0xFF and the integer 0 (integers as eight bytes, least significant first).
std::uint64_t names_hash(std::span<const PlannedTest> cases);

// Reorders the cases in place: position i takes the case at i + (S mod (n - i)), where S
// is re-hashed from (S, names hash) before each draw, starting from the seed.
void shuffle_cases(std::uint64_t seed, std::vector<PlannedTest>& cases);

}  // namespace testrun::core
