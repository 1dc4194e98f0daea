#pragma once
// Each system's half of write_all: every byte to the descriptor, short and interrupted
// writes retried, no lock taken.
#include <string_view>

#include "testrun/platform/io_error.hpp"

namespace testrun::platform {

// Waits for room when the descriptor is non-blocking and full.
IoStatus write_fully(int descriptor, std::string_view bytes);

// Where the reports write for standard_output and standard_error: the console the process
// started with, held apart from descriptors 1 and 2 once prepare_standard_streams has run.
// Any other descriptor is itself.
int console_descriptor(int descriptor);

}  // namespace testrun::platform
