#include "testrun/platform/byte_buffer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace {

using testrun::platform::ByteBuffer;

// Bytes that tell their own position, so a lost, doubled or moved piece shows.
std::string pattern(std::size_t size, std::size_t seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
  return bytes;
}

// The byte a buffer holds at `position` in the growth test: every byte tells its place, so a
// lost, doubled or moved piece shows.
char byte_at(std::size_t position) { return static_cast<char>((position * 131) % 251); }

// Appends of many sizes, crossing from the heap into a reservation and through several
// commits, keep every byte in order; the data stays where it was once the buffer is large.
// No large string of its own: that would change how the C library places later blocks,
// which the huge-page tests in this executable look at.
TEST(ByteBuffer, KeepsEveryAppendedByteInOrderAcrossItsGrowth) {
  ByteBuffer buffer;
  const char* large_data = nullptr;
  std::size_t step = 1;
  std::string piece;
  while (buffer.size() < (std::size_t{5} << 20)) {
    piece.resize(step);
    for (std::size_t i = 0; i < step; ++i) piece[i] = byte_at(buffer.size() + i);
    ASSERT_TRUE(buffer.append(piece));
    if (buffer.size() > (std::size_t{1} << 20)) {
      if (large_data == nullptr) large_data = buffer.data();
      ASSERT_EQ(buffer.data(), large_data) << "a large buffer moved at " << buffer.size();
    }
    step = step * 3 + 7;
    if (step > (std::size_t{256} << 10)) step = 5;
  }
  const std::string_view held = buffer.view();
  for (std::size_t i = 0; i < held.size(); ++i) ASSERT_EQ(held[i], byte_at(i)) << "byte " << i;
}

TEST(ByteBuffer, CopiesAndMovesOwnTheirBytes) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{200} << 10}) {
    ByteBuffer original(pattern(size, 1));
    ByteBuffer copy = original;
    ASSERT_TRUE(copy.append("!"));
    EXPECT_TRUE(original == pattern(size, 1)) << size;
    EXPECT_TRUE(copy == pattern(size, 1) + "!") << size;

    ByteBuffer moved = std::move(copy);
    EXPECT_TRUE(moved == pattern(size, 1) + "!") << size;
    EXPECT_TRUE(copy.empty()) << size;  // NOLINT(bugprone-use-after-move): moved-from is empty
    ASSERT_TRUE(copy.append("reused"));
    EXPECT_TRUE(copy == "reused");

    moved = original;
    EXPECT_TRUE(moved == original.view()) << size;
    moved = ByteBuffer();
    EXPECT_TRUE(moved.empty());
  }
}

}  // namespace
