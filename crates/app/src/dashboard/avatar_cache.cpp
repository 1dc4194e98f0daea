#include "app/dashboard/avatar_cache.hpp"

#include <filesystem>

#include "testrun/platform/directories.hpp"
#include "testrun/platform/files.hpp"
#include "testrun/text/utf8.hpp"

namespace app::dashboard {

std::optional<std::string> avatar_directory() {
  const std::optional<std::filesystem::path> data_dir = testrun::platform::user_data_dir();
  if (!data_dir) return std::nullopt;
  std::string directory = testrun::platform::utf8_of(*data_dir / "Corvane" / "avatars");
  directory += static_cast<char>(std::filesystem::path::preferred_separator);
  return directory;
}

std::optional<std::string> cached_avatar_path(std::string_view avatar_key,
                                              const std::optional<std::string>& directory) {
  // The lookup must never leave the avatars folder; a NUL would silently cut the path short.
  if (avatar_key.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) {
    return std::nullopt;
  }
  if (!directory) return std::nullopt;
  std::string path;
  path.reserve(directory->size() + avatar_key.size() + 4);
  path.append(*directory).append(avatar_key).append(".png");
  // Metadata only, following links; any kind of entry counts.
  if (!testrun::platform::path_exists(path)) return std::nullopt;
  return testrun::text::lossy_utf8(path);
}

std::optional<std::string> cached_avatar_path(std::string_view avatar_key) {
  return cached_avatar_path(avatar_key, avatar_directory());
}

}  // namespace app::dashboard
