#pragma once
// The process's own arguments, available without main's parameters.
#include <string>
#include <vector>

namespace platform {

// The process arguments as raw bytes, program path first, exactly as passed to the process.
std::vector<std::string> process_arguments();

}  // namespace platform
