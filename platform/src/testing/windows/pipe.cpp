#include "testrun/platform/internal/pipe.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace testrun::platform {
namespace {

HANDLE read_handle(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

}  // namespace

Pipe::Pipe() {
  HANDLE ends[2] = {nullptr, nullptr};
  if (!CreatePipe(&ends[0], &ends[1], nullptr, 1 << 20)) return;
  read_ = _open_osfhandle(reinterpret_cast<intptr_t>(ends[0]), _O_RDONLY | _O_BINARY);
  write_ = _open_osfhandle(reinterpret_cast<intptr_t>(ends[1]), _O_WRONLY | _O_BINARY);
}

Pipe::~Pipe() {
  if (read_ >= 0) _close(read_);
  if (write_ >= 0) _close(write_);
}

void Pipe::close_read_end() {
  if (read_ >= 0) _close(read_);
  read_ = -1;
}

std::string Pipe::drain() {
  std::string out;
  if (read_ < 0) return out;
  const HANDLE handle = read_handle(read_);
  char buffer[4096];
  // Only what is already there: a read on an empty pipe would wait for the next write.
  DWORD available = 0;
  while (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
    DWORD read = 0;
    if (!ReadFile(handle, buffer, std::min<DWORD>(available, sizeof buffer), &read, nullptr) || read == 0) break;
    out.append(buffer, read);
  }
  return out;
}

}  // namespace testrun::platform
