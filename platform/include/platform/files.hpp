#pragma once
// Questions about files by path.
#include <string>

namespace platform {

// Whether something exists at the path (UTF-8), following links; only metadata is read.
bool path_exists(const std::string& path);

}  // namespace platform
