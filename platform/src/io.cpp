/*
 * Opens files and writes to POSIX descriptors, carrying each failure as an IoError built from
 * errno, which describe() later turns into text. An OutputFile owns its descriptor and closes it
 * on destruction; -1 marks one that holds none.
 */
#include "platform/io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

const char* kind_name(int code) {
  switch (code) {
    case ENOENT: return "NotFound";
    case EACCES:
    case EPERM: return "PermissionDenied";
    case EEXIST: return "AlreadyExists";
    case EINTR: return "Interrupted";
    case EINVAL: return "InvalidInput";
    case EPIPE: return "BrokenPipe";
    case EAGAIN: return "WouldBlock";
    case ENOSPC: return "StorageFull";
    case EISDIR: return "IsADirectory";
    case ENOTDIR: return "NotADirectory";
    case EROFS: return "ReadOnlyFilesystem";
    case EFBIG: return "FileTooLarge";
    case ENOMEM: return "OutOfMemory";
    case EBADF: return "Uncategorized";
    default: return "Other";
  }
}

}  // namespace

std::string IoError::describe() const {
  // Both conditions matter: an illegal_byte_sequence error without a message takes the Os form
  // below, with the system's text.
  if (!message.empty() && code == std::errc::illegal_byte_sequence) {
    return "Custom { kind: InvalidData, error: \"" + message + "\" }";
  }
  const std::string text = message.empty() ? code.message() : message;
  return "Os { code: " + std::to_string(code.value()) + ", kind: " + kind_name(code.value()) +
         ", message: \"" + text + "\" }";
}

IoError invalid_data(std::string message) {
  return IoError{std::make_error_code(std::errc::illegal_byte_sequence), std::move(message)};
}

// Loops because write may take only part: if 4 of 10 bytes go out, the next pass offers the other
// 6. After an error, the bytes already written stay written.
IoStatus write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal arrived before anything was written, so the same bytes are offered again.
      if (errno == EINTR) continue;
      return IoError{std::error_code(errno, std::system_category()), {}};
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // The old descriptor must be closed before it is overwritten, or it would leak.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<OutputFile> OutputFile::create(const std::string& path, IoError& error) {
  // O_CLOEXEC keeps the descriptor out of programs the process executes; the umask narrows 0666.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = IoError{std::error_code(errno, std::system_category()), {}};
    return std::nullopt;
  }
  return OutputFile(fd);
}

}  // namespace platform
