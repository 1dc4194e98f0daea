/*
 * Writes files through owned descriptors, where -1 means there is nothing to close. OutputFile
 * writes straight to its path, while StagedFile fills a temporary file that gets the final name
 * only on commit. A staged file is created, written and then committed; destroying it uncommitted
 * removes the temporary.
 */
#include "testrun/platform/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "os_error.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::platform {

// The source is left with -1, so only one object closes the descriptor.
OutputFile::OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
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
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return Unexpected<IoError>(last_os_error());
  return OutputFile(descriptor);
}

IoStatus OutputFile::write(std::string_view bytes) const { return write_all(descriptor_, bytes); }

struct StagedFile::State {
  int descriptor = -1;
  std::string path;
  std::string temporary;
  bool committed = false;
};

StagedFile::StagedFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

StagedFile::~StagedFile() {
  if (state_->descriptor >= 0) ::close(state_->descriptor);
  if (!state_->committed) ::unlink(state_->temporary.c_str());
}

Expected<std::unique_ptr<StagedFile>, IoError> StagedFile::create(const std::string& path) {
  auto state = std::make_unique<State>();
  state->path = path;
  // Placed beside the target, so the later rename normally stays within one file system: "out.xml"
  // is first written as "out.xml.incomplete".
  state->temporary = path + ".incomplete";
  state->descriptor = ::open(state->temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (state->descriptor < 0) return Unexpected<IoError>(last_os_error());
  // An earlier result is removed up front, so it cannot be mistaken for this one if no commit
  // follows. A missing file is the normal first case.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    IoError error = last_os_error();
    ::close(state->descriptor);
    ::unlink(state->temporary.c_str());
    return Unexpected<IoError>(std::move(error));
  }
  return std::unique_ptr<StagedFile>(new StagedFile(std::move(state)));
}

IoStatus StagedFile::write(std::string_view bytes) const { return write_all(state_->descriptor, bytes); }

// Repeating a successful commit does nothing and reports success.
IoStatus StagedFile::commit() {
  if (state_->committed) return std::nullopt;
  const int descriptor = std::exchange(state_->descriptor, -1);
  // close can report a delayed write error, so it comes before the rename and stops it.
  if (descriptor >= 0 && ::close(descriptor) != 0) return last_os_error();
  if (::rename(state_->temporary.c_str(), state_->path.c_str()) != 0) return last_os_error();
  state_->committed = true;
  return std::nullopt;
}

// Discards what was written so far and commits the given pieces instead, with plain system calls
// and no allocation.
bool StagedFile::replace_and_commit_now(const std::string_view* pieces, std::size_t count) noexcept {
  const int descriptor = state_->descriptor;
  if (state_->committed || descriptor < 0) return false;
  // Truncating does not move the file offset; without the seek, writing after 500 earlier bytes
  // would leave 500 zero bytes in front.
  if (::ftruncate(descriptor, 0) != 0 || ::lseek(descriptor, 0, SEEK_SET) != 0) return false;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t written = 0;
    while (written < pieces[i].size()) {
      const ssize_t n = ::write(descriptor, pieces[i].data() + written, pieces[i].size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      // A short write is resumed at the first byte not yet written.
      written += static_cast<std::size_t>(n);
    }
  }
  // Closed before the move, as the normal commit does; the descriptor stays recorded as
  // gone so that nothing writes to a reused number.
  state_->descriptor = -1;
  ::close(descriptor);
  if (::rename(state_->temporary.c_str(), state_->path.c_str()) != 0) return false;
  state_->committed = true;
  return true;
}

}  // namespace testrun::platform
