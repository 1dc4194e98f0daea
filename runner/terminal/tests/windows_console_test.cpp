// The console-attribute terminal against a real console's colours. It needs standard output
// to be a console, which a test harness's pipe is not: tests/windows/console_test.py runs
// this test on a Wine console (a pseudo-terminal), where it must pass, not skip.
#include <gtest/gtest.h>

#include <cstdint>

#include "testrun/platform/console.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/terminal/internal/console_attribute_terminal.hpp"

namespace {

using testrun::platform::ConsoleColours;
using testrun::terminal::ConsoleAttributeTerminal;

TEST(WindowsConsole, ColoursReadBackFromTheConsole) {
  const auto initial = testrun::platform::console_colours(testrun::platform::standard_output);
  if (!initial) GTEST_SKIP() << "standard output is not a console (console_test.py runs this on one)";
  ConsoleAttributeTerminal terminal(testrun::platform::standard_output);
  EXPECT_EQ(terminal.default_foreground(), initial->foreground);
  EXPECT_EQ(terminal.default_background(), initial->background);

  // Every colour of the palette survives the console's own encoding both ways.
  for (std::uint8_t colour = 0; colour < 16; ++colour) {
    ASSERT_TRUE(terminal.set_foreground(colour).value());
    EXPECT_EQ(testrun::platform::console_colours(testrun::platform::standard_output),
              (ConsoleColours{colour, initial->background}))
        << int{colour};
  }
  ASSERT_TRUE(terminal.reset_colours().value());
  EXPECT_EQ(testrun::platform::console_colours(testrun::platform::standard_output), *initial);
}

}  // namespace
