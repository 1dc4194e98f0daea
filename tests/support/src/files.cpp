#include "test_support/files.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <random>

namespace test_support {

std::filesystem::path scratch_dir(const std::string& stem) {
  // Several test processes share the temporary area: a random tag per process keeps
  // their folders apart, a counter those of one process.
  static const std::string process_tag = std::to_string(std::random_device{}());
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::path(::testing::TempDir()) / (stem + "-" + process_tag + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace test_support
