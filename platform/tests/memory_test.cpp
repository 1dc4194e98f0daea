#include "testrun/platform/memory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

// Whether the mapping that holds `address` carries the huge-page advice ("hg" among its
// VmFlags in /proc/self/smaps).
bool advised_huge(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> from >> dash >> to && dash == '-') {
      inside = from <= at && at < to;
    } else if (inside && line.starts_with("VmFlags:")) {
      return line.find(" hg") != std::string::npos;
    }
  }
  return false;
}

class HugePageAdvice : public ::testing::Test {
protected:
  void SetUp() override {
    std::ifstream modes("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode_line;
    if (!std::getline(modes, mode_line) || mode_line.find("[never]") != std::string::npos) {
      GTEST_SKIP() << "no transparent huge pages here";
    }
    // A block this large gets a mapping of its own, so its advice shows on its own line.
    base_ = static_cast<unsigned char*>(std::aligned_alloc(4096, SIZE));
    ASSERT_NE(base_, nullptr);
  }
  void TearDown() override { std::free(base_); }

  // Big enough to hold two whole, aligned 2 MiB pages wherever the mapping starts.
  static constexpr std::size_t SIZE = 8 * MIB;
  unsigned char* base_ = nullptr;
};

TEST_F(HugePageAdvice, AdvisesTheAlignedInteriorAndKeepsTheContents) {
  std::memset(base_, 0x5A, SIZE);
  // An unaligned start and end: only the whole huge pages between them are advised.
  testrun::platform::advise_huge_pages(base_ + 3, SIZE - 7);

  const auto start = reinterpret_cast<std::uintptr_t>(base_);
  const auto first_whole = reinterpret_cast<unsigned char*>((start + 3 + 2 * MIB - 1) & ~(2 * MIB - 1));
  EXPECT_TRUE(advised_huge(first_whole));
  EXPECT_FALSE(advised_huge(base_)) << "the partial page before the first whole one";
  for (std::size_t i = 0; i < SIZE; ++i) {
    ASSERT_EQ(base_[i], 0x5A) << "byte " << i << " lost";
  }
}

TEST_F(HugePageAdvice, LeavesRangesWithoutAWholeHugePageAlone) {
  const auto start = reinterpret_cast<std::uintptr_t>(base_);
  unsigned char* aligned = reinterpret_cast<unsigned char*>((start + 2 * MIB - 1) & ~(2 * MIB - 1));
  testrun::platform::advise_huge_pages(aligned + 1, 2 * MIB);  // crosses a boundary, holds no whole page
  testrun::platform::advise_huge_pages(aligned, 2 * MIB - 1);
  testrun::platform::advise_huge_pages(aligned, 0);
  testrun::platform::advise_huge_pages(aligned, SIZE_MAX);  // an end past the address space
  EXPECT_FALSE(advised_huge(aligned));
  EXPECT_FALSE(advised_huge(aligned + 2 * MIB));
}

}  // namespace
