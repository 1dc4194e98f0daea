#pragma once
// A text that is not valid Unicode on every system, for environment values and arguments.
#include <string>

namespace test_support {

// The three bytes of a lone surrogate: invalid UTF-8 on Linux, and on Windows (where
// environment values and arguments are UTF-16 and invalid UTF-8 would only become U+FFFD)
// the platform turns them into the unpaired surrogate itself.
inline const std::string NOT_UNICODE = "\xED\xA0\x80";

}  // namespace test_support
