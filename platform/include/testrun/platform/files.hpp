#pragma once
// Questions about files by path, and reading small files whole.
#include <cstddef>
#include <filesystem>
#include <string>

#include "testrun/platform/expected.hpp"
#include "testrun/platform/io_error.hpp"

namespace testrun::platform {

// The path as UTF-8 text, the form every other function here takes (a Windows path part
// that is not valid UTF-16 stays recognisably invalid, see text/utf16.hpp).
std::string utf8_of(const std::filesystem::path& path);

// Whether something exists at the path (UTF-8), following links; only metadata is read.
bool path_exists(const std::string& path);

// Whether a regular file is at the path, following links: not a folder, a FIFO, a socket
// or a device.
bool is_regular_file(const std::string& path);

// What a path names, as far as writing a file there is concerned.
enum class FileKind { Absent, Regular, Directory, CharacterDevice, BlockDevice, Fifo, Socket, Other };

// What is at the path (UTF-8), links followed; only metadata is read, nothing is opened
// that could block. An error when the path cannot be examined (a part of it that should
// be a folder is a file, say).
[[nodiscard]] Expected<FileKind, IoError> file_kind(const std::string& path);

// Creates the folders above the file at the path that do not exist yet, as `mkdir -p` does.
[[nodiscard]] IoStatus create_parent_folders(const std::string& path);

// The bytes of the regular file at the path, at most `limit` of them (a longer file gives
// its first `limit` bytes). Never blocks on opening: anything that is not a regular file
// is an error, even when something else took the file's place after a check.
[[nodiscard]] Expected<std::string, IoError> read_regular_file(const std::string& path, std::size_t limit);

}  // namespace testrun::platform
