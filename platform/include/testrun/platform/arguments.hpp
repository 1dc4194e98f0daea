#pragma once
// The process's own arguments, available without main's parameters.
#include <string>
#include <vector>

namespace testrun::platform {

// The process arguments, program path first, exactly as passed to the process: raw bytes
// that need not be valid UTF-8 (callers decide what an invalid argument means).
std::vector<std::string> process_arguments();

}  // namespace testrun::platform
