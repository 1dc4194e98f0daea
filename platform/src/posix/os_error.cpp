/*
 * Captures errno as an IoError and maps error numbers to fixed kind names.
 */
#include "os_error.hpp"

#include <cerrno>

namespace testrun::platform {

// Looks at the number alone, not the category, so it suits codes that hold errno values, as those
// from last_os_error do.
const char* error_kind_name(const std::error_code& code) {
  switch (code.value()) {
    case ENOENT:
      return "NotFound";
    case EACCES:
    case EPERM:
      return "PermissionDenied";
    case EEXIST:
      return "AlreadyExists";
    case EINTR:
      return "Interrupted";
    case EINVAL:
      return "InvalidInput";
    case EPIPE:
      return "BrokenPipe";
    case EAGAIN:
      return "WouldBlock";
    case ENOSPC:
      return "StorageFull";
    case EISDIR:
      return "IsADirectory";
    case ENOTDIR:
      return "NotADirectory";
    case EROFS:
      return "ReadOnlyFilesystem";
    case EFBIG:
      return "FileTooLarge";
    case ENOMEM:
      return "OutOfMemory";
    case EBADF:
      return "Uncategorized";
    default:
      return "Other";
  }
}

// Call it right after the failed call, before anything else can change errno.
IoError last_os_error() { return IoError{std::error_code(errno, std::system_category()), {}}; }

}  // namespace testrun::platform
