/*
 * Tells whether a descriptor is a terminal; an invalid one counts as not.
 */
#include "platform/console.hpp"

#include <unistd.h>

namespace platform {

bool is_terminal(int fd) { return isatty(fd) == 1; }

}  // namespace platform
