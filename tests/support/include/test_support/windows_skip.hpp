#pragma once
// What a Windows build under Wine cannot do for a test. Such a test says so in one line and
// names what covers it instead; on Linux these expand to nothing, so no Linux test skips.
#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

namespace test_support {

// Wine starts a Linux program for a Windows process but passes it neither its standard
// streams nor its exit status.
inline std::string needs_linux_program(const std::string& program, const std::string& covered_by) {
  return program + " is a Linux program, whose output and status Wine does not pass to a Windows test; covered by " +
         covered_by;
}

// The executables' bytes on Windows are compared with the Linux build's, which the Linux
// suite feeds to jq and xmllint.
inline const std::string SAME_BYTES_AS_LINUX =
    "windows.same_bytes_as_linux (the Windows executables write the Linux build's bytes, which this test checks on "
    "Linux)";

// A pseudo-terminal for a child and a copy of a running process (fork) are not there on
// Windows; a Linux pseudo-terminal gives Wine a real console instead.
inline const std::string NO_TERMINAL_FOR_A_CHILD =
    "Windows has no pseudo-terminal for a child nor a copy of a running process; covered by windows.console, which "
    "runs the executables on a real Wine console";

// The C runtime on Windows offers no stream whose writes a function of ours receives, so
// printf and the like are not captured there (README, "What capture covers").
inline const std::string C_STREAMS_NOT_CAPTURED =
    "the C runtime's streams are not captured on Windows; the C++ streams' capture is covered by "
    "RunnerFailures.CapturedOutputShowsUnderItsTest";

}  // namespace test_support
