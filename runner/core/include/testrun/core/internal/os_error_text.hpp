#pragma once
// How an operating system error reads in the runner's messages.
#include <string>
#include <system_error>

namespace testrun::core {

// "{system message} (os error {code})".
std::string describe_os_error(const std::error_code& error);

}  // namespace testrun::core
