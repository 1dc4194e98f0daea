#pragma once
// A file the process writes, such as the run log.
#include <string>
#include <string_view>

#include "testrun/platform/expected.hpp"
#include "testrun/platform/io_error.hpp"

namespace testrun::platform {

// A file opened for writing (created or truncated), closed on destruction.
class OutputFile {
public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates or truncates the file at path (UTF-8).
  [[nodiscard]] static Expected<OutputFile, IoError> create(const std::string& path);

  // Writes every byte.
  IoStatus write(std::string_view bytes) const;

  // The descriptor, for writers that take one (a terminal object, say); -1 when closed.
  int descriptor() const { return descriptor_; }

private:
  explicit OutputFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace testrun::platform
