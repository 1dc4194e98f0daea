#include "testrun/platform/files.hpp"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

#include "os_error.hpp"
#include "wide.hpp"

namespace testrun::platform {
namespace {

// The attributes of what the path names, links followed. A link's own attributes say
// nothing of its target, which only opening the path (with no access to the contents)
// reaches; other paths need no opening.
std::optional<DWORD> target_attributes(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return attributes;
  const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return info.dwFileAttributes;
}

// Reserved names (NUL, CON, COM1, ...) name a device in every folder, and the system gives
// such a path the attributes of a plain file; its full form is in the device namespace.
bool names_a_device(const std::wstring& path) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return false;
  full.resize(length);
  constexpr std::wstring_view device_namespace = L"\\\\.\\";
  return full.starts_with(device_namespace) && !path.starts_with(device_namespace);
}

}  // namespace

std::string utf8_of(const std::filesystem::path& path) { return narrow(path.native()); }

bool path_exists(const std::string& path) { return target_attributes(widen(path)).has_value(); }

bool is_regular_file(const std::string& path) {
  const std::wstring wide = widen(path);
  if (names_a_device(wide)) return false;
  const std::optional<DWORD> attributes = target_attributes(wide);
  return attributes && (*attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

Expected<FileKind, IoError> file_kind(const std::string& path) {
  const std::wstring wide = widen(path);
  if (names_a_device(wide)) return FileKind::CharacterDevice;
  constexpr std::wstring_view pipe_namespace = L"\\\\.\\pipe\\";
  if (wide.starts_with(pipe_namespace)) return FileKind::Fifo;
  const std::optional<DWORD> attributes = target_attributes(wide);
  if (!attributes) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileKind::Absent;
    return Unexpected<IoError>(last_os_error());
  }
  if ((*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileKind::Directory;
  if ((*attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileKind::CharacterDevice;
  return FileKind::Regular;
}

IoStatus create_parent_folders(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(widen(path)).parent_path();
  if (parent.empty()) return std::nullopt;
  std::error_code error;
  std::filesystem::create_directories(parent, error);
  if (error) return IoError{error, {}};
  return std::nullopt;
}

Expected<std::string, IoError> read_regular_file(const std::string& path, std::size_t limit) {
  const HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Unexpected<IoError>(last_os_error());
  // Devices and pipes are no files to read whole: reading them could block forever.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return Unexpected<IoError>(
        IoError{std::make_error_code(std::errc::invalid_argument), "not a regular file: " + path});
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

}  // namespace testrun::platform
