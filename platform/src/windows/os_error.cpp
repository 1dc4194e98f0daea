/*
 * Turns the calling thread's last system error into an IoError, and maps error codes of either
 * numbering, errno or Windows, to a small set of fixed kind names. Codes without a case of their
 * own become "Other".
 */
#include "os_error.hpp"

#include <windows.h>

#include <cerrno>

namespace testrun::platform {

const char* error_kind_name(const std::error_code& code) {
  // The category decides how the number is read: 5 is EIO here and gives "Other", but
  // ERROR_ACCESS_DENIED in the second switch and gives "PermissionDenied".
  if (code.category() == std::generic_category()) {
    switch (code.value()) {
      case ENOENT:
        return "NotFound";
      case EACCES:
      case EPERM:
        return "PermissionDenied";
      case EEXIST:
        return "AlreadyExists";
      case EINVAL:
        return "InvalidInput";
      case EPIPE:
        return "BrokenPipe";
      case ENOSPC:
        return "StorageFull";
      case EISDIR:
        return "IsADirectory";
      case ENOTDIR:
        return "NotADirectory";
      case ENOMEM:
        return "OutOfMemory";
      case EBADF:
        return "Uncategorized";
      default:
        return "Other";
    }
  }
  switch (code.value()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "NotFound";
    case ERROR_ACCESS_DENIED:
      return "PermissionDenied";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return "AlreadyExists";
    case ERROR_INVALID_PARAMETER:
      return "InvalidInput";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return "BrokenPipe";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "StorageFull";
    case ERROR_DIRECTORY:
      return "NotADirectory";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return "OutOfMemory";
    case ERROR_INVALID_HANDLE:
      return "Uncategorized";
    default:
      return "Other";
  }
}

// Call it straight after the failing call: cleanup such as CloseHandle may overwrite the thread's
// last error.
IoError last_os_error() {
  return IoError{std::error_code(static_cast<int>(GetLastError()), std::system_category()), {}};
}

}  // namespace testrun::platform
