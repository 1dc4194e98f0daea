/*
 * Answers questions about paths through stat, creates the folders a file needs and reads a regular
 * file up to a size limit. The checks follow symbolic links, so a link is judged by its target.
 * Failures in file_kind, create_parent_folders and read_regular_file come back as IoError values,
 * while the two yes-or-no checks turn a failed stat into false.
 */
#include "testrun/platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "os_error.hpp"

namespace testrun::platform {

std::string utf8_of(const std::filesystem::path& path) { return path.native(); }

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Expected<FileKind, IoError> file_kind(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // A dangling link is a place a file can be created.
    if (errno == ENOENT) return FileKind::Absent;
    return Unexpected<IoError>(last_os_error());
  }
  if (S_ISREG(info.st_mode)) return FileKind::Regular;
  if (S_ISDIR(info.st_mode)) return FileKind::Directory;
  if (S_ISCHR(info.st_mode)) return FileKind::CharacterDevice;
  if (S_ISBLK(info.st_mode)) return FileKind::BlockDevice;
  if (S_ISFIFO(info.st_mode)) return FileKind::Fifo;
  if (S_ISSOCK(info.st_mode)) return FileKind::Socket;
  return FileKind::Other;
}

IoStatus create_parent_folders(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "a.txt" has no parent part, so there is nothing to create.
  if (parent.empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return IoError{error, {}};
  return std::nullopt;
}

Expected<std::string, IoError> read_regular_file(const std::string& path, std::size_t limit) {
  // Non-blocking, so that opening a FIFO with no writer returns at once; a regular file
  // ignores the flag.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return Unexpected<IoError>(last_os_error());
  struct stat info {};
  // Checked on the open descriptor, not the path, so the file judged is the one read even if the
  // path is replaced meanwhile.
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    IoError error = S_ISDIR(info.st_mode)
                        ? IoError{std::make_error_code(std::errc::is_a_directory), {}}
                        : IoError{std::make_error_code(std::errc::invalid_argument), "not a regular file: " + path};
    ::close(descriptor);
    return Unexpected<IoError>(std::move(error));
  }
  std::string bytes;
  char chunk[4096];
  while (bytes.size() < limit) {
    const ssize_t n = ::read(descriptor, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Taken before close, which may overwrite errno.
      IoError error = last_os_error();
      ::close(descriptor);
      return Unexpected<IoError>(std::move(error));
    }
    if (n == 0) break;
    // With a limit of 5000, a first full read adds 4096 bytes and a second at most 904; a longer
    // file is cut there without an error.
    bytes.append(chunk, std::min(static_cast<std::size_t>(n), limit - bytes.size()));
  }
  ::close(descriptor);
  return bytes;
}

}  // namespace testrun::platform
