#pragma once
// Scratch folders and whole-file reads and writes for tests.
#include <filesystem>
#include <string>

namespace test_support {

// A fresh, empty directory under the test's temporary area, unique to this process.
std::filesystem::path scratch_dir(const std::string& stem);

// Writes the bytes to the file, creating its folders.
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace test_support
