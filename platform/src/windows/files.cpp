#include "platform/files.hpp"

#include <windows.h>

#include <algorithm>

#include "os_error.hpp"
#include "wide.hpp"

namespace platform {

std::string utf8_of(const std::filesystem::path& path) { return narrow(path.native()); }

bool path_exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_regular_file(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

Expected<std::string, IoError> read_regular_file(const std::string& path, std::size_t limit) {
  const HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Unexpected<IoError>(last_os_error());
  // Devices and pipes are no files to read whole: reading them could block forever.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return Unexpected<IoError>(IoError{std::make_error_code(std::errc::invalid_argument), "not a regular file: " + path});
  }
  std::string bytes;
  char chunk[4096];
  while (bytes.size() < limit) {
    DWORD read = 0;
    if (!ReadFile(handle, chunk, sizeof chunk, &read, nullptr)) {
      IoError error = last_os_error();
      CloseHandle(handle);
      return Unexpected<IoError>(std::move(error));
    }
    if (read == 0) break;
    bytes.append(chunk, std::min<std::size_t>(read, limit - bytes.size()));
  }
  CloseHandle(handle);
  return bytes;
}

}  // namespace platform
