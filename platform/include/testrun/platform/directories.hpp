#pragma once
// Per-user folders.
#include <filesystem>
#include <optional>

namespace testrun::platform {

// The per-user data directory (where applications keep their per-user files): on Linux
// $XDG_DATA_HOME when set to an absolute path, else $HOME/.local/share; on Windows the
// roaming application-data folder. Nothing when it cannot be determined.
std::optional<std::filesystem::path> user_data_dir();

// The user's home directory; nothing when it cannot be determined.
std::optional<std::filesystem::path> home_dir();

}  // namespace testrun::platform
