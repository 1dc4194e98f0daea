// The console-attribute terminal against a real console's attributes. It needs standard
// output to be a console, which a test harness's pipe is not: tests/windows/console_test.py
// runs this test on a Wine console (a pseudo-terminal), where it must pass, not skip.
#include <gtest/gtest.h>

#include "testrun/platform/console.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/terminal/internal/console_attribute_terminal.hpp"

namespace {

using testrun::terminal::ConsoleAttributeTerminal;

TEST(WindowsConsole, AttributeDefaultsAndChangesReadBackFromTheConsole) {
  const auto initial = testrun::platform::console_text_attributes(testrun::platform::standard_output);
  if (!initial) GTEST_SKIP() << "standard output is not a console (console_test.py runs this on one)";
  ConsoleAttributeTerminal terminal(testrun::platform::standard_output);
  EXPECT_EQ(testrun::terminal::console_attribute(terminal.default_foreground(), terminal.default_background()),
            *initial);

  ASSERT_TRUE(terminal.set_foreground(testrun::terminal::GREEN).value());
  EXPECT_EQ(testrun::platform::console_text_attributes(testrun::platform::standard_output),
            testrun::terminal::console_attribute(testrun::terminal::GREEN, terminal.default_background()));
  ASSERT_TRUE(terminal.set_foreground(testrun::terminal::RED + 8).value());
  EXPECT_EQ(testrun::platform::console_text_attributes(testrun::platform::standard_output),
            testrun::terminal::console_attribute(testrun::terminal::RED + 8, terminal.default_background()));
  ASSERT_TRUE(terminal.reset_colours().value());
  EXPECT_EQ(testrun::platform::console_text_attributes(testrun::platform::standard_output), *initial);
}

}  // namespace
