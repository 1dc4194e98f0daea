#include "testrun/platform/output_file.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <utility>

#include "os_error.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "wide.hpp"

namespace testrun::platform {

OutputFile::OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) _close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) _close(descriptor_);
}

Expected<OutputFile, IoError> OutputFile::create(const std::string& path) {
  const HANDLE handle = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Unexpected<IoError>(last_os_error());
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return Unexpected<IoError>(IoError{std::make_error_code(std::errc::too_many_files_open), {}});
  }
  return OutputFile(descriptor);
}

IoStatus OutputFile::write(std::string_view bytes) const { return write_all(descriptor_, bytes); }

}  // namespace testrun::platform
