#pragma once
// Terminal queries on arbitrary descriptors (standard output's own is in system.hpp).

namespace platform {

// Whether the descriptor refers to a terminal.
bool is_terminal(int fd);

}  // namespace platform
