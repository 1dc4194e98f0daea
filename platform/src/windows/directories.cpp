/*
 * Finds the user's roaming application data folder through the shell and the home folder through
 * environment variables; an empty optional stands for a folder that was not found.
 */
#include "testrun/platform/directories.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <shlobj.h>

#include "testrun/platform/environment.hpp"
#include "wide.hpp"

namespace testrun::platform {

std::optional<std::filesystem::path> user_data_dir() {
  PWSTR folder = nullptr;
  std::optional<std::filesystem::path> result;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) && folder != nullptr) {
    result = std::filesystem::path(folder);
  }
  // The shell's buffer is the caller's to free even when the call fails; null is accepted.
  CoTaskMemFree(folder);
  return result;
}

std::optional<std::filesystem::path> home_dir() {
  if (auto profile = env_var("USERPROFILE"); profile && !profile->empty())
    return std::filesystem::path(widen(*profile));
  const auto drive = env_var("HOMEDRIVE");
  const auto path = env_var("HOMEPATH");
  // One part may be empty, but not both.
  if (drive && path && !(drive->empty() && path->empty())) return std::filesystem::path(widen(*drive + *path));
  return std::nullopt;
}

}  // namespace testrun::platform
