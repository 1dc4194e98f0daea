#include "testrun/platform/standard_streams.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "handles.hpp"
#include "os_error.hpp"
#include "write_fully.hpp"

namespace testrun::platform {
namespace {

// The pipes of MSYS and Cygwin terminal emulators carry names such as
// "\msys-1888ae32e00d56aa-pty0-to-master".
bool is_msys_terminal_pipe(HANDLE handle) {
  if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
  std::vector<unsigned char> storage(sizeof(FILE_NAME_INFO) + MAX_PATH * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(storage.data());
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(storage.size()))) return false;
  std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
  const auto slash = name.rfind(L'\\');
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  return (name.rfind(L"msys-", 0) == 0 || name.rfind(L"cygwin-", 0) == 0) && name.find(L"-pty") != std::wstring::npos;
}

// CRT descriptors of duplicates of standard output and error taken at the start (-1 until
// then): a test may close or redirect 1 and 2, the reports still reach the console.
std::atomic<int> g_held_output{-1};
std::atomic<int> g_held_error{-1};
// Not inheritable, so a child process never holds the console open in the runner's name.
int hold(int descriptor) {
  const HANDLE handle = handle_of(descriptor);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return -1;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return -1;
  }
  const int held = _open_osfhandle(reinterpret_cast<intptr_t>(copy), _O_BINARY);
  if (held < 0) CloseHandle(copy);
  return held;
}

}  // namespace

int console_descriptor(int descriptor) {
  const int held = descriptor == standard_output  ? g_held_output.load(std::memory_order_acquire)
                   : descriptor == standard_error ? g_held_error.load(std::memory_order_acquire)
                                                  : -1;
  return held >= 0 ? held : descriptor;
}

// Handle values are reused, so a test's reopened descriptor may carry the very value the
// console had: 1 and 2 are pointed at the console after every test, changed or not.
void restore_standard_descriptors() {
  for (const int descriptor : {standard_output, standard_error}) {
    const int held = console_descriptor(descriptor);
    if (held != descriptor) (void)_dup2(held, descriptor);
  }
}

IoStatus write_fully(int descriptor, std::string_view bytes) {
  const HANDLE handle = handle_of(descriptor);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
    return IoError{std::error_code(ERROR_INVALID_HANDLE, std::system_category()), {}};
  }
  while (!bytes.empty()) {
    // WriteFile takes at most a DWORD; the chunks are whole writes of their own.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return last_os_error();
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}

void prepare_standard_streams() {
  // A line feed is one byte in every output, never CR LF, and the console shows UTF-8.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  if (g_held_output.load() < 0) g_held_output.store(hold(standard_output), std::memory_order_release);
  if (g_held_error.load() < 0) g_held_error.store(hold(standard_error), std::memory_order_release);
}

bool is_terminal(int descriptor) {
  const HANDLE handle = handle_of(console_descriptor(descriptor));
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0 || is_msys_terminal_pipe(handle);
}

bool stdout_is_terminal() { return is_terminal(standard_output); }

}  // namespace testrun::platform
