#pragma once
// A file the process writes, such as the run log.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "testrun/platform/expected.hpp"
#include "testrun/platform/io_error.hpp"

namespace testrun::platform {

// A file opened for writing (created or truncated), closed on destruction.
class OutputFile {
public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Creates or truncates the file at path (UTF-8).
  [[nodiscard]] static Expected<OutputFile, IoError> create(const std::string& path);

  // Writes every byte.
  IoStatus write(std::string_view bytes) const;

  // The descriptor, for writers that take one (a terminal object, say); -1 when closed.
  int descriptor() const { return descriptor_; }

private:
  explicit OutputFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

// A document written under a temporary name beside its path ("{path}.incomplete") and moved
// to the path only when whole, so that the path never holds a half-written one. A path that
// names a character device (/dev/null, a terminal) is never replaced: the device gets the
// whole document at the commit, as a stream. Only the process that created it touches the
// file: in a copy made by fork, committing, replacing and removing do nothing.
class StagedFile {
public:
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  // An uncommitted file is removed.
  ~StagedFile();

  // Creates or truncates the temporary file, and removes the regular file the path held
  // before: a report of an earlier run must not pass for this one's. For a character device,
  // opens it. Anything else at the path (a folder, a FIFO, a socket) is an error, and is
  // left as it is; nothing here blocks on opening.
  [[nodiscard]] static Expected<std::unique_ptr<StagedFile>, IoError> create(const std::string& path);

  // Appends every byte to the temporary file (for a device, to what the commit writes).
  IoStatus write(std::string_view bytes) const;

  // Closes the temporary file and moves it to the path (writes a device its document).
  IoStatus commit();

  // Replaces what was written by the pieces, one after the other, then commits. For a
  // signal handler: async-signal-safe, no allocation. False when a step failed.
  bool replace_and_commit_now(const std::string_view* pieces, std::size_t count) noexcept;

private:
  struct State;
  explicit StagedFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace testrun::platform
