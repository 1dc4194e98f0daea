#include "platform/files.hpp"

#include <sys/stat.h>

namespace platform {

bool path_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace platform
