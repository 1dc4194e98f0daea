/*
 * Creates a named pipe and connects to it from the same process, exposing both ends as C runtime
 * descriptors.
 */
#include "testrun/platform/internal/named_pipe.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "wide.hpp"

namespace testrun::platform {

NamedPipe::NamedPipe(const std::string& name) {
  const std::wstring path = L"\\\\.\\pipe\\" + widen(name);
  const HANDLE server =
      CreateNamedPipeW(path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  if (server == INVALID_HANDLE_VALUE) return;
  server_ = _open_osfhandle(reinterpret_cast<intptr_t>(server), _O_RDONLY | _O_BINARY);
  // A descriptor owns its handle once the wrapping succeeds; only a failed wrap leaves the handle
  // to be closed directly.
  if (server_ < 0) {
    CloseHandle(server);
    return;
  }
  // The server must exist first, because OPEN_EXISTING fails when no pipe has that name.
  const HANDLE client = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (client == INVALID_HANDLE_VALUE) return;
  client_ = _open_osfhandle(reinterpret_cast<intptr_t>(client), _O_WRONLY | _O_BINARY);
  if (client_ < 0) CloseHandle(client);
}

NamedPipe::~NamedPipe() {
  if (client_ >= 0) _close(client_);
  if (server_ >= 0) _close(server_);
}

}  // namespace testrun::platform
