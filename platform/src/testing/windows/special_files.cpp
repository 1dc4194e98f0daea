#include "testrun/platform/internal/special_files.hpp"

namespace testrun::platform {

// Named pipes live outside the file system here: no FIFO can stand in a folder.
bool make_fifo(const std::string&) { return false; }

}  // namespace testrun::platform
