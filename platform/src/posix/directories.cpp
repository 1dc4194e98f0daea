/*
 * Locates the user's home and data directories, environment first; an empty variable counts as
 * unset, and the directories are not checked for existence.
 */
#include "testrun/platform/directories.hpp"

#include <pwd.h>
#include <unistd.h>

#include "testrun/platform/environment.hpp"

namespace testrun::platform {

std::optional<std::filesystem::path> home_dir() {
  if (auto home = env_var("HOME"); home && !home->empty()) return std::filesystem::path(*home);
  // The entry belongs to the C library and a later lookup may overwrite it, so the path is copied
  // out immediately.
  if (const passwd* entry = getpwuid(getuid());
      entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] != '\0') {
    return std::filesystem::path(entry->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> user_data_dir() {
  // Relative values are invalid by the XDG rules and are ignored.
  if (auto xdg = env_var("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
    return std::filesystem::path(*xdg);
  }
  if (auto home = home_dir()) return *home / ".local" / "share";
  return std::nullopt;
}

}  // namespace testrun::platform
