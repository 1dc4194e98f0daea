/*
 * Settles the output paths a build farm has named before anything is written to them. Each path
 * that is set is made absolute, gets its parent folders, is checked for what already stands there
 * and is then written back into the farm's settings. The first refusal ends the work with a text
 * naming the variable and the reason; paths settled before it stay rewritten.
 */
#include "testrun/core/internal/farm_files.hpp"

#include <filesystem>
#include <system_error>

#include "testrun/platform/files.hpp"

namespace testrun::core {
namespace {

const char* kind_text(platform::FileKind kind) {
  switch (kind) {
    case platform::FileKind::Absent:
      return "nothing";
    case platform::FileKind::Regular:
      return "a regular file";
    case platform::FileKind::Directory:
      return "a folder";
    case platform::FileKind::CharacterDevice:
      return "a character device";
    case platform::FileKind::BlockDevice:
      return "a block device";
    case platform::FileKind::Fifo:
      return "a FIFO";
    case platform::FileKind::Socket:
      return "a socket";
    case platform::FileKind::Other:
      break;
  }
  return "not a file";
}

// Returns the refusal text, or nothing once `path` holds the settled form; a refused `path` stays
// as it was given.
std::optional<std::string> prepare(const char* variable, std::filesystem::path& path, bool device_allowed) {
  const std::string given = "`" + platform::utf8_of(path) + "`";
  const std::string named = std::string(variable) + " is " + given;
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return named + ", which cannot be made absolute: " + platform::IoError{error, {}}.describe();
  if (auto failed = platform::create_parent_folders(platform::utf8_of(absolute))) {
    return named + ", but its folder cannot be created: " + failed->describe();
  }
  const auto kind = platform::file_kind(platform::utf8_of(absolute));
  if (!kind) return named + ", which cannot be examined: " + kind.error().describe();
  // With `device_allowed` false, `/dev/null` is refused as "a character device: should be a
  // regular file"; with it true, the same path passes.
  const bool usable = *kind == platform::FileKind::Absent || *kind == platform::FileKind::Regular ||
                      (device_allowed && *kind == platform::FileKind::CharacterDevice);
  if (!usable) {
    return named + ", " + kind_text(*kind) + ": should be a regular file" +
           (device_allowed ? " or a character device" : "");
  }
  // Resolves symbolic links for a file that exists. Failing to resolve is no refusal: the absolute
  // path is kept.
  if (*kind == platform::FileKind::Regular) {
    std::filesystem::path real = std::filesystem::canonical(absolute, error);
    if (!error) absolute = std::move(real);
  }
  path = std::move(absolute);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> prepare_farm_files(model::BuildFarm& farm) {
  if (farm.xml_output_file) {
    if (auto refused = prepare("XML_OUTPUT_FILE", *farm.xml_output_file, true)) return refused;
  }
  if (farm.shard_status_file) {
    if (auto refused = prepare("TEST_SHARD_STATUS_FILE", *farm.shard_status_file, true)) return refused;
  }
  // Removed at the end: a device there would go with it.
  if (farm.premature_exit_file) {
    if (auto refused = prepare("TEST_PREMATURE_EXIT_FILE", *farm.premature_exit_file, false)) return refused;
  }
  return std::nullopt;
}

}  // namespace testrun::core
