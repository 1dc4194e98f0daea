#pragma once
// How each system's error codes become IoError values; one implementation per system.
#include <system_error>

#include "testrun/platform/io_error.hpp"

namespace testrun::platform {

// The name of the kind an OS error code belongs to ("NotFound", "BrokenPipe", ...; "Other"
// for codes without a kind of their own).
const char* error_kind_name(const std::error_code& code);

// The calling thread's last OS error as an IoError.
IoError last_os_error();

}  // namespace testrun::platform
