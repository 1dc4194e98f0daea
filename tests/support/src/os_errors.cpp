#include "test_support/os_errors.hpp"

#include <gtest/gtest.h>

#include "testrun/platform/files.hpp"
#include "testrun/platform/internal/pipe.hpp"
#include "testrun/platform/output_file.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace test_support {
namespace {

std::string describe(const testrun::platform::IoStatus& status, const char* what) {
  if (!status) {
    ADD_FAILURE() << what << " did not fail in this process";
    return {};
  }
  return status->describe();
}

}  // namespace

std::string broken_pipe_error() {
  // As the executables do at start: a write to a pipe without a reader is an error value,
  // not the end of the process (POSIX's SIGPIPE).
  testrun::platform::prepare_standard_streams();
  testrun::platform::Pipe pipe;
  pipe.close_read_end();
  return describe(testrun::platform::write_all(pipe.write_descriptor(), "x"), "a write to a pipe without a reader");
}

std::string closed_descriptor_error() {
  return describe(testrun::platform::write_all(-1, "x"), "a write to a descriptor that is not open");
}

std::string create_file_error(const std::filesystem::path& path) {
  auto file = testrun::platform::OutputFile::create(testrun::platform::utf8_of(path));
  if (file) {
    ADD_FAILURE() << "creating " << testrun::platform::utf8_of(path) << " did not fail in this process";
    return {};
  }
  return file.error().describe();
}

}  // namespace test_support
