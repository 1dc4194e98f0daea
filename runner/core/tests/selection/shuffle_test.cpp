/*
 * Holds the SipHash functions, names_hash and the shuffle to fixed values, so that a seed keeps
 * giving the same start order. The order tests go through prepare_run, as a run would, while the
 * edge cases call shuffle_cases directly on lists built by planned.
 */
#include "testrun/core/internal/shuffle.hpp"

#include <gtest/gtest.h>

#include "registry_fixture.hpp"
#include "testrun/core/internal/selection.hpp"
#include "testrun/core/internal/siphash.hpp"

namespace testrun::core {
namespace {

using testing::fake_registry;
using testing::names_of;
using testing::registered;

// The key 00 01 .. 0f of the reference vectors, as two little-endian halves.
constexpr std::uint64_t KEY_0 = 0x0706050403020100ULL;
constexpr std::uint64_t KEY_1 = 0x0f0e0d0c0b0a0908ULL;

// Byte i has the value i, so a length of 3 gives 00 01 02. The first byte is zero, so the text
// must be handled by length and not as a C string.
std::string counting_bytes(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// SipHash takes its input in 8-byte words, so lengths 7, 8 and 15 test the step from a partial
// word to a full one and back.
TEST(SipHash, PublishedSipHash24Vectors) {
  // The reference vectors: key 00..0f, message 00 01 .. (length - 1).
  const std::pair<std::size_t, std::uint64_t> vectors[] = {
      {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL}, {2, 0x0d6c8009d9a94f5aULL},  {3, 0x85676696d7fb7e2dULL},
      {7, 0xab0200f58b01d137ULL}, {8, 0x93f5f5799a932462ULL}, {15, 0xa129ca6149be45e5ULL},
  };
  for (const auto& [length, expected] : vectors) {
    SipHasher24 hasher(KEY_0, KEY_1);
    hasher.write(counting_bytes(length));
    EXPECT_EQ(hasher.finish(), expected) << length;
  }
}

// The lengths 1, 3, 11 and 16 cover a tail alone, a word with a tail, and two full words.
TEST(SipHash, SipHash13ZeroKeyReferenceValues) {
  // Cross-checked against an independent SipHash-1-3 implementation.
  const std::pair<const char*, std::uint64_t> values[] = {
      {"a", 0x407448d2b89b1813ULL},
      {"abc", 0xc03bc3a0042630f2ULL},
      {"hello world", 0xb1b1f2e707e4ac8aULL},
      {"0123456789abcdef", 0x1d42b30f7e060c24ULL},
  };
  for (const auto& [text, expected] : values) EXPECT_EQ(siphash13(0, 0, text), expected) << text;
}

// Splitting at 0 or 37 makes one piece empty. A split such as 5 leaves a partial word that the
// second write has to complete before it is hashed.
TEST(SipHash, PiecesHashLikeTheWhole) {
  const std::string bytes = counting_bytes(37);
  for (std::size_t split = 0; split <= bytes.size(); ++split) {
    SipHasher13 hasher(0, 0);
    hasher.write(std::string_view(bytes).substr(0, split));
    hasher.write(std::string_view(bytes).substr(split));
    EXPECT_EQ(hasher.finish(), siphash13(0, 0, bytes)) << split;
  }
  SipHasher13 integer(0, 0);
  // The integer is hashed as its eight bytes, lowest first, which here are 00 to 07.
  integer.write_u64(0x0706050403020100ULL);
  EXPECT_EQ(integer.finish(), siphash13(0, 0, counting_bytes(8)));
}

// The id is the list size before the push, so ids run 0, 1, 2 in input order, as prepare_run gives
// them when nothing is filtered out.
std::vector<PlannedTest> planned(const std::vector<testrun::model::TestCase>& cases) {
  std::vector<PlannedTest> list;
  for (const auto& test : cases) list.push_back(PlannedTest{list.size(), test});
  return list;
}

TEST(Shuffle, NamesHashOfTheRegistry) { EXPECT_EQ(names_hash(planned(fake_registry())), 0x1e136e400393d165ULL); }

// Seed 0 is a seed like the others and does not mean that none was given: it still reorders the
// registry.
TEST(Shuffle, StartOrders) {
  struct Case {
    std::uint64_t seed;
    std::vector<std::string> skips;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0, {}, registered({4, 3, 5, 1, 2})},
      {1, {}, registered({1, 2, 5, 3, 4})},
      {42, {}, registered({3, 5, 2, 4, 1})},
      // Computed afresh from the remaining names, not the seed-0 order minus one case.
      {0, {"returns"}, registered({2, 1, 4, 3})},
  };
  for (const auto& c : cases) {
    testrun::model::RunSettings settings;
    settings.shuffle_seed = c.seed;
    settings.skip_patterns = c.skips;
    EXPECT_EQ(names_of(prepare_run(settings, fake_registry()).tests), c.expected) << c.seed;
  }
}

TEST(Shuffle, DegenerateListsAndDeterminism) {
  std::vector<PlannedTest> empty;
  shuffle_cases(7, empty);
  EXPECT_TRUE(empty.empty());

  auto one = planned({testing::fake_case("only")});
  shuffle_cases(7, one);
  EXPECT_EQ(one[0].test.name, "only");

  auto first = planned(fake_registry());
  auto second = planned(fake_registry());
  // The largest 64-bit seed must be accepted, and two equal lists must end in the same order.
  shuffle_cases(0xFFFFFFFFFFFFFFFFULL, first);
  shuffle_cases(0xFFFFFFFFFFFFFFFFULL, second);
  EXPECT_EQ(names_of(first), names_of(second));
}

}  // namespace
}  // namespace testrun::core
