#pragma once
// The platform's own description of an I/O failure, got by making the same failure in this
// process. Codes and messages differ between systems (and Wine words them its own way), so
// a test that checks how a child reports such a failure compares with this instead of a
// text written for one system.
#include <filesystem>
#include <string>

namespace test_support {

// A write to a pipe whose reader has gone.
std::string broken_pipe_error();

// A write to a descriptor that is not open, as a closed standard stream is.
std::string closed_descriptor_error();

// Creating (or truncating) a file at the path, which must fail.
std::string create_file_error(const std::filesystem::path& path);

}  // namespace test_support
