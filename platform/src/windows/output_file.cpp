/*
 * Writes output files in two ways. OutputFile owns a C runtime descriptor and writes straight to
 * its path, while StagedFile fills a temporary file beside the target and renames it into place on
 * commit. Staging begins by deleting an earlier file at the target, and the destructor deletes a
 * temporary file that was not committed.
 */
#include "testrun/platform/output_file.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <utility>

#include "os_error.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "wide.hpp"

namespace testrun::platform {

// The source is left with -1, which its destructor skips, so the descriptor keeps a single owner.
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
  // On success the descriptor owns the handle and _close ends both; on failure the handle must
  // still be closed here. Binary mode keeps line feeds as they are.
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(handle);
    return Unexpected<IoError>(IoError{std::make_error_code(std::errc::too_many_files_open), {}});
  }
  return OutputFile(descriptor);
}

IoStatus OutputFile::write(std::string_view bytes) const { return write_all(descriptor_, bytes); }

struct StagedFile::State {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::wstring path;
  std::wstring temporary;
  bool committed = false;
};

StagedFile::StagedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

StagedFile::~StagedFile() {
  // Closed first: the handle was opened without FILE_SHARE_DELETE, so the file cannot be deleted
  // while it is open.
  if (state_->handle != INVALID_HANDLE_VALUE) CloseHandle(state_->handle);
  if (!state_->committed) DeleteFileW(state_->temporary.c_str());
}

Expected<std::unique_ptr<StagedFile>, IoError> StagedFile::create(const std::string& path) {
  auto state = std::make_unique<State>();
  state->path = widen(path);
  state->temporary = widen(path + ".incomplete");
  state->handle = CreateFileW(state->temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (state->handle == INVALID_HANDLE_VALUE) return Unexpected<IoError>(last_os_error());
  if (!DeleteFileW(state->path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    // Saved before the cleanup, whose calls may change the last error.
    IoError error = last_os_error();
    CloseHandle(state->handle);
    DeleteFileW(state->temporary.c_str());
    return Unexpected<IoError>(std::move(error));
  }
  return std::unique_ptr<StagedFile>(new StagedFile(std::move(state)));
}

namespace {

bool write_handle_fully(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    // Keeps the count within a DWORD: 2.5 GiB goes out as chunks of 1, 1 and 0.5 GiB.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

IoStatus StagedFile::write(std::string_view bytes) const {
  if (!write_handle_fully(state_->handle, bytes)) return last_os_error();
  return std::nullopt;
}

IoStatus StagedFile::commit() {
  if (state_->committed) return std::nullopt;
  // The open handle would block the rename, so it is given up first; a commit repeated after a
  // failed rename goes straight to renaming.
  const HANDLE handle = std::exchange(state_->handle, INVALID_HANDLE_VALUE);
  if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) return last_os_error();
  if (!MoveFileExW(state_->temporary.c_str(), state_->path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return last_os_error();
  }
  state_->committed = true;
  return std::nullopt;
}

// Drops what was staged so far and commits the given pieces in its place.
bool StagedFile::replace_and_commit_now(const std::string_view* pieces, std::size_t count) noexcept {
  const HANDLE handle = state_->handle;
  if (state_->committed || handle == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER start{};
  // Truncated as well as rewound: 40 new bytes over 100 old ones would otherwise leave 60 stale
  // ones at the end.
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!write_handle_fully(handle, pieces[i])) return false;
  }
  state_->handle = INVALID_HANDLE_VALUE;
  CloseHandle(handle);
  if (!MoveFileExW(state_->temporary.c_str(), state_->path.c_str(), MOVEFILE_REPLACE_EXISTING)) return false;
  state_->committed = true;
  return true;
}

}  // namespace testrun::platform
