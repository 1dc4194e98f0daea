#pragma once
// Helpers shared by the terminal tests: descriptions compiled with the system's tic, on
// top of the shared environment, pipe and scratch-file helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_support/env_guard.hpp"
#include "test_support/files.hpp"
#include "testrun/platform/internal/pipe.hpp"

namespace terminal_test {

using test_support::EnvGuard;
using test_support::read_file;
using test_support::scratch_dir;
using test_support::write_file;
using testrun::platform::Pipe;

// The terminfo sources of the fixtures these tests read: fx16, fx32 (a number too big for 16
// bits), fxext (extended capabilities) and fxopen. See test_support::terminfo_database.
inline const std::filesystem::path FIXTURES =
    std::filesystem::path(PROJECT_SOURCE_DIR) / "runner" / "terminal" / "tests" / "fixtures.ti";

// Compiles terminfo source into a new database directory with tic (-x keeps extended
// capabilities) and returns the directory.
inline std::filesystem::path compile_with_tic(const std::string& source, bool extended = false) {
  const auto dir = scratch_dir("terminfo");
  write_file(dir / "source.ti", source);
  const std::string command = std::string("tic ") + (extended ? "-x " : "") + "-o '" + (dir / "db").string() + "' '" +
                              (dir / "source.ti").string() + "' 2>'" + (dir / "tic.log").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << read_file(dir / "tic.log");
  return dir / "db";
}

}  // namespace terminal_test
