/*
 * Writes output either straight to a path or through a staged file that takes its final name only
 * once complete. Creating a staged file opens the path plus .incomplete and removes the old file;
 * writes go to the temporary, and commit closes it and renames it into place. A character device
 * has no temporary: its bytes gather in memory until commit sends them. Destroying an uncommitted
 * staged file deletes the temporary, but only in the process that created it.
 */
#include "testrun/platform/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "os_error.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "write_every_byte.hpp"

namespace testrun::platform {

// The source is left at -1, so only one object closes the descriptor.
OutputFile::OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its dead number.
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Expected<OutputFile, IoError> OutputFile::create(const std::string& path) {
  // O_TRUNC empties an existing file at once, so a run that stops early leaves partial output at
  // the path.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return Unexpected<IoError>(last_os_error());
  return OutputFile(descriptor);
}

IoStatus OutputFile::write(std::string_view bytes) const { return write_all(descriptor_, bytes); }

struct StagedFile::State {
  int descriptor = -1;
  std::string path;
  std::string temporary;  // empty for a device, which is written as a stream
  std::string pending;    // what a device gets at commit
  pid_t owner = 0;        // a copy of the process made by fork leaves the file alone
  bool committed = false;
};

namespace {

bool is_owner(const pid_t owner) { return ::getpid() == owner; }

bool write_pieces(int descriptor, const std::string_view* pieces, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    if (!write_every_byte(descriptor, pieces[i])) return false;
  }
  return true;
}

IoError not_for_a_report(const std::string& path) {
  return IoError{std::make_error_code(std::errc::invalid_argument),
                 "not a regular file or a character device: " + path};
}

// Opened without blocking (a FIFO put in the place after a check would block an open for
// writing), then checked to be what was expected, then made blocking for the writes.
Expected<int, IoError> open_checked(const std::string& path, int flags, bool device) {
  const int descriptor = ::open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (descriptor < 0) return Unexpected<IoError>(last_os_error());
  struct stat info {};
  // fstat examines the file actually opened, so a path swapped after file_kind looked at it is
  // still caught.
  const bool expected = ::fstat(descriptor, &info) == 0 && (device ? S_ISCHR(info.st_mode) : S_ISREG(info.st_mode));
  if (!expected || ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(descriptor);
    return Unexpected<IoError>(not_for_a_report(path));
  }
  return descriptor;
}

}  // namespace

StagedFile::StagedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

StagedFile::~StagedFile() {
  if (state_->descriptor >= 0) ::close(state_->descriptor);
  if (!state_->committed && !state_->temporary.empty() && is_owner(state_->owner)) {
    ::unlink(state_->temporary.c_str());
  }
}

Expected<std::unique_ptr<StagedFile>, IoError> StagedFile::create(const std::string& path) {
  auto state = std::make_unique<State>();
  state->path = path;
  state->owner = ::getpid();
  const auto kind = file_kind(path);
  if (!kind) return Unexpected<IoError>(std::move(kind.error()));
  if (*kind == FileKind::CharacterDevice) {
    auto descriptor = open_checked(path, 0, true);
    if (!descriptor) return Unexpected<IoError>(std::move(descriptor.error()));
    state->descriptor = *descriptor;
    return std::unique_ptr<StagedFile>(new StagedFile(std::move(state)));
  }
  if (*kind != FileKind::Regular && *kind != FileKind::Absent) return Unexpected<IoError>(not_for_a_report(path));
  state->temporary = path + ".incomplete";
  auto descriptor = open_checked(state->temporary, O_CREAT | O_TRUNC, false);
  if (!descriptor) return Unexpected<IoError>(std::move(descriptor.error()));
  state->descriptor = *descriptor;
  // The old file goes only after the temporary is open, so a failed open leaves it untouched. From
  // here until commit the path is absent; ENOENT just means there was nothing to remove.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    // Saved before close and unlink can overwrite errno; no StagedFile exists yet whose destructor
    // would clean up.
    IoError error = last_os_error();
    ::close(state->descriptor);
    ::unlink(state->temporary.c_str());
    return Unexpected<IoError>(std::move(error));
  }
  return std::unique_ptr<StagedFile>(new StagedFile(std::move(state)));
}

IoStatus StagedFile::write(std::string_view bytes) const {
  if (state_->temporary.empty()) {
    state_->pending.append(bytes);
    return std::nullopt;
  }
  return write_all(state_->descriptor, bytes);
}

IoStatus StagedFile::commit() {
  // A repeated commit and one in a forked child both report success without touching the file.
  if (state_->committed || !is_owner(state_->owner)) return std::nullopt;
  const int descriptor = std::exchange(state_->descriptor, -1);
  if (state_->temporary.empty()) {
    const std::string_view whole(state_->pending);
    const bool written = write_pieces(descriptor, &whole, 1);
    IoStatus status = written ? IoStatus{} : IoStatus{last_os_error()};
    // A close error counts only when the write succeeded; otherwise the earlier cause is kept.
    if (::close(descriptor) != 0 && status.ok()) status = last_os_error();
    state_->committed = status.ok();
    return status;
  }
  // close can be the first to report a failed write, so the rename waits for it.
  if (descriptor >= 0 && ::close(descriptor) != 0) return last_os_error();
  if (::rename(state_->temporary.c_str(), state_->path.c_str()) != 0) return last_os_error();
  state_->committed = true;
  return std::nullopt;
}

// Throws away everything staged so far, pending device bytes included, and finishes with the given
// pieces alone.
bool StagedFile::replace_and_commit_now(const std::string_view* pieces, std::size_t count) noexcept {
  const int descriptor = state_->descriptor;
  if (state_->committed || descriptor < 0 || !is_owner(state_->owner)) return false;
  // A device has been given nothing yet: the pieces are all it gets.
  const bool device = state_->temporary.empty();
  // ftruncate leaves the offset alone: after 500 bytes written, the pieces would start at 500
  // behind a run of zeros without the seek back to 0.
  if (!device && (::ftruncate(descriptor, 0) != 0 || ::lseek(descriptor, 0, SEEK_SET) != 0)) return false;
  if (!write_pieces(descriptor, pieces, count)) return false;
  // Closed before the move, as the normal commit does; the descriptor stays recorded as
  // gone so that nothing writes to a reused number.
  state_->descriptor = -1;
  ::close(descriptor);
  if (!device && ::rename(state_->temporary.c_str(), state_->path.c_str()) != 0) return false;
  state_->committed = true;
  return true;
}

}  // namespace testrun::platform
