#pragma once
// Files that are not regular files, which tests plant where code expects regular ones.
#include <string>

namespace testrun::platform {

// Creates a FIFO (named pipe) at the path; false when the system refuses or has none.
bool make_fifo(const std::string& path);

}  // namespace testrun::platform
