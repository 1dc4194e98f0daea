#include "testrun/platform/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

#include "os_error.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::platform {

OutputFile::OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Expected<OutputFile, IoError> OutputFile::create(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return Unexpected<IoError>(last_os_error());
  return OutputFile(descriptor);
}

IoStatus OutputFile::write(std::string_view bytes) const { return write_all(descriptor_, bytes); }

}  // namespace testrun::platform
