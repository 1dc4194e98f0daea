#pragma once
// Each system's half of write_all: every byte to the descriptor, short and interrupted
// writes retried, no lock taken.
#include <string_view>

#include "testrun/platform/io_error.hpp"

namespace testrun::platform {

IoStatus write_fully(int descriptor, std::string_view bytes);

}  // namespace testrun::platform
