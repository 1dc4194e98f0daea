#pragma once
// The files a build farm names, made safe to write before the first test starts.
#include <optional>
#include <string>

#include "testrun/model/build_farm.hpp"

namespace testrun::core {

// Makes each of the farm's file paths absolute, so that a test that changes the working
// directory moves none of them, and an existing file's path its real one, so that a link to
// it is never replaced; creates the folders missing above them. A report file must be a
// regular file, a character device (written as a stream) or nothing yet, the status file
// too, the premature-exit marker a regular file or nothing: anything else is left alone and
// refused. Returns the message of the first path that cannot be used, naming its variable
// and its value.
[[nodiscard]] std::optional<std::string> prepare_farm_files(model::BuildFarm& farm);

}  // namespace testrun::core
