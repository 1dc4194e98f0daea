// Terminal detection on Windows beyond the console: the terminals of MSYS and Cygwin
// (mintty) give their programs named pipes, which count as terminals by their names.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testrun/platform/internal/named_pipe.hpp"
#include "testrun/platform/internal/pipe.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace {

TEST(TerminalDetection, PipesOfMsysAndCygwinTerminalsCountAsTerminals) {
  // Pipe names are machine-wide: a random part keeps runs beside this one apart.
  const std::string id = std::to_string(std::random_device{}());
  struct Case {
    std::string name;
    bool terminal;
  };
  const Case cases[] = {
      {"msys-1888ae32e00d56aa" + id + "-pty0-to-master", true},
      {"cygwin-1888ae32e00d56aa" + id + "-pty12-from-master", true},
      {"ordinary-" + id, false},
      {"msys-1888ae32e00d56aa" + id + "-to-master", false},  // no pseudo-terminal in the name
      {"mintty-" + id + "-pty0-to-master", false},
  };
  for (const Case& c : cases) {
    const testrun::platform::NamedPipe pipe(c.name);
    ASSERT_TRUE(pipe.is_open()) << c.name;
    EXPECT_EQ(testrun::platform::is_terminal(pipe.client_descriptor()), c.terminal) << c.name;
  }
  testrun::platform::Pipe anonymous;
  ASSERT_TRUE(anonymous.is_open());
  EXPECT_FALSE(testrun::platform::is_terminal(anonymous.write_descriptor()));
}

}  // namespace
