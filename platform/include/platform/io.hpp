#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// An I/O failure: the system error, and for failures that have no OS code (invalid data
// met while writing, for example) a message of their own.
struct IoError {
  std::error_code code;
  std::string message;

  // Diagnostic form naming the kind, the OS code and the message, for example
  // `Os { code: 28, kind: StorageFull, message: "No space left on device" }`.
  std::string describe() const;
};

// An invalid-data error carrying its own text.
IoError invalid_data(std::string message);

// The status of an operation that writes: empty on success.
using IoStatus = std::optional<IoError>;

// Writes every byte to the descriptor, retrying short writes and EINTR.
IoStatus write_all(int fd, std::string_view bytes);

// A file opened for writing (created or truncated), closed on destruction.
class OutputFile {
public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates or truncates the file at path.
  static std::optional<OutputFile> create(const std::string& path, IoError& error);

  IoStatus write(std::string_view bytes) const { return write_all(fd_, bytes); }
  int fd() const { return fd_; }

private:
  explicit OutputFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace platform
