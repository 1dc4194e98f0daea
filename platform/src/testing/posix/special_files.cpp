/*
 * Creates a FIFO for its owner only; an existing path yields false.
 */
#include "testrun/platform/internal/special_files.hpp"

#include <sys/stat.h>

namespace testrun::platform {

bool make_fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

}  // namespace testrun::platform
