/*
 * Writes output either straight to its destination or staged for a later swap. An OutputFile owns
 * one C runtime descriptor and writes through it at once. A StagedFile writes a regular file's
 * bytes to a neighbour named with ".incomplete" and renames it over the target on commit; a
 * character device has no such neighbour, so its bytes wait in memory until commit. Destroying a
 * StagedFile that was not committed deletes the neighbour.
 */
#include "testrun/platform/output_file.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "os_error.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "wide.hpp"

namespace testrun::platform {

// The source is left with -1, so its destructor closes nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  // Without this check a self-move would close the very descriptor it goes on holding.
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
  // On success the descriptor owns the handle, and _close ends both; on failure the handle is
  // still ours to close. Binary mode keeps line feeds as single bytes.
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
  std::wstring temporary;  // empty for a device, which is written as a stream
  std::string pending;     // what a device gets at commit
  bool committed = false;
};

namespace {

// Each call passes at most 1 GiB, since WriteFile counts in a DWORD: 2.5 GiB goes out as 1, 1 and
// 0.5. A write that takes no bytes counts as failure, or the loop would never end.
bool write_handle_fully(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

IoError not_for_a_report(const std::string& path) {
  return IoError{std::make_error_code(std::errc::invalid_argument),
                 "not a regular file or a character device: " + path};
}

}  // namespace

StagedFile::StagedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

StagedFile::~StagedFile() {
  if (state_->handle != INVALID_HANDLE_VALUE) CloseHandle(state_->handle);
  // The handle is closed first: it was opened without FILE_SHARE_DELETE, so the deletion would
  // fail while it is open.
  if (!state_->committed && !state_->temporary.empty()) DeleteFileW(state_->temporary.c_str());
}

// Absent and regular targets are staged, devices are opened directly, and folders and pipes are
// refused.
Expected<std::unique_ptr<StagedFile>, IoError> StagedFile::create(const std::string& path) {
  auto state = std::make_unique<State>();
  state->path = widen(path);
  const auto kind = file_kind(path);
  if (!kind) return Unexpected<IoError>(std::move(kind.error()));
  if (*kind == FileKind::CharacterDevice) {
    state->handle = CreateFileW(state->path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (state->handle == INVALID_HANDLE_VALUE) return Unexpected<IoError>(last_os_error());
    if (GetFileType(state->handle) != FILE_TYPE_CHAR) return Unexpected<IoError>(not_for_a_report(path));
    return std::unique_ptr<StagedFile>(new StagedFile(std::move(state)));
  }
  if (*kind != FileKind::Regular && *kind != FileKind::Absent) return Unexpected<IoError>(not_for_a_report(path));
  state->temporary = widen(path + ".incomplete");
  state->handle = CreateFileW(state->temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (state->handle == INVALID_HANDLE_VALUE) return Unexpected<IoError>(last_os_error());
  if (GetFileType(state->handle) != FILE_TYPE_DISK) {
    // The temporary name itself names a device or a pipe: nothing is written there.
    CloseHandle(std::exchange(state->handle, INVALID_HANDLE_VALUE));
    state->temporary.clear();
    return Unexpected<IoError>(not_for_a_report(path + ".incomplete"));
  }
  // The old target goes only once the temporary file is open; from here until commit the path
  // names no file. A target that was absent already is no error.
  if (!DeleteFileW(state->path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    IoError error = last_os_error();
    CloseHandle(state->handle);
    DeleteFileW(state->temporary.c_str());
    return Unexpected<IoError>(std::move(error));
  }
  return std::unique_ptr<StagedFile>(new StagedFile(std::move(state)));
}

IoStatus StagedFile::write(std::string_view bytes) const {
  if (state_->temporary.empty()) {
    state_->pending.append(bytes);
    return std::nullopt;
  }
  if (!write_handle_fully(state_->handle, bytes)) return last_os_error();
  return std::nullopt;
}

IoStatus StagedFile::commit() {
  if (state_->committed) return std::nullopt;
  // Taken out of the state before closing, so the destructor can't close it a second time.
  const HANDLE handle = std::exchange(state_->handle, INVALID_HANDLE_VALUE);
  if (state_->temporary.empty()) {
    IoStatus status = write_handle_fully(handle, state_->pending) ? IoStatus{} : IoStatus{last_os_error()};
    // A failure to close is reported only when the write succeeded, so the first error is kept.
    if (!CloseHandle(handle) && status.ok()) status = last_os_error();
    state_->committed = status.ok();
    return status;
  }
  // The rename needs the handle closed, as it doesn't share deletion. After a failed rename the
  // handle is already invalid, and another commit goes straight to the rename.
  if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) return last_os_error();
  if (!MoveFileExW(state_->temporary.c_str(), state_->path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return last_os_error();
  }
  state_->committed = true;
  return std::nullopt;
}

// Discards what was staged and commits the pieces instead, without allocating. False if already
// committed or the handle is gone.
bool StagedFile::replace_and_commit_now(const std::string_view* pieces, std::size_t count) noexcept {
  const HANDLE handle = state_->handle;
  if (state_->committed || handle == INVALID_HANDLE_VALUE) return false;
  // A device has been given nothing yet: the pieces are all it gets.
  const bool device = state_->temporary.empty();
  LARGE_INTEGER start{};
  // Back to the start and cut to zero length, so no tail of longer earlier content survives the
  // pieces.
  if (!device && (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))) return false;
  for (std::size_t i = 0; i < count; ++i) {
    if (!write_handle_fully(handle, pieces[i])) return false;
  }
  // Until here a failure leaves the handle in the state for the destructor to close.
  state_->handle = INVALID_HANDLE_VALUE;
  CloseHandle(handle);
  if (!device && !MoveFileExW(state_->temporary.c_str(), state_->path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return false;
  }
  state_->committed = true;
  return true;
}

}  // namespace testrun::platform
