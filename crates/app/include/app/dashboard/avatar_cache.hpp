#pragma once
// The customer's avatar as cached in the per-user data folder; only metadata is read.
#include <optional>
#include <string>
#include <string_view>

namespace app::dashboard {

// The path {user data dir}/Corvane/avatars/{key}.png when something exists there (links
// followed; only metadata is read), rendered as text with invalid parts replaced by U+FFFD.
// Absent when the data directory is unknown, the key holds "/", "\", ":" or NUL, or the
// lookup fails for any reason.
std::optional<std::string> cached_avatar_path(std::string_view avatar_key);

// "{user data dir}/Corvane/avatars/", resolved once so a batch of cards shares it.
std::optional<std::string> avatar_directory();

// cached_avatar_path with the avatars directory already resolved.
std::optional<std::string> cached_avatar_path(std::string_view avatar_key, const std::optional<std::string>& directory);

}  // namespace app::dashboard
