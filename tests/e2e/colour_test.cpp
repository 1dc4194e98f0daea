// When the console reports colour their words, and how the colours reach the output.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <iterator>

#include "test_support/child_process.hpp"
#include "test_support/files.hpp"
#include "test_support/terminfo.hpp"
#include "test_support/windows_skip.hpp"
#include "testrun/platform/files.hpp"

namespace {

const std::string ESC = "\x1b";

using test_support::read_file;
using test_support::scratch_dir;

// fxcolour (colors#8, setaf=<%p1%d>, setab=[%p1%d], sgr0=</>) and fxbroken (setaf=%p1%z,
// which cannot be expanded), compiled by tic.
std::filesystem::path fixtures() {
  return test_support::terminfo_database(std::filesystem::path(PROJECT_SOURCE_DIR) / "tests" / "e2e" /
                                         "colour_fixtures.ti");
}

// Environment with no description anywhere unless the test names one.
std::vector<std::pair<std::string, std::optional<std::string>>> isolated_env(
    std::optional<std::string> term, std::optional<std::string> terminfo = std::nullopt,
    std::optional<std::string> msyscon = std::nullopt) {
  // A directory under the test's temporary one that is expected not to exist. HOME points there
  // too, since terminfo also searches .terminfo in the home directory. Arguments left out unset
  // their variables, so the developer's own TERMINFO or MSYSCON cannot leak into the child.
  const std::string nowhere = (std::filesystem::path(testing::TempDir()) / "no-terminfo-here").string();
  return {{"TERM", std::move(term)},
          {"TERMINFO", std::move(terminfo)},
          {"TERMINFO_DIRS", nowhere},
          {"HOME", nowhere},
          {"MSYSCON", std::move(msyscon)}};
}

// MSYSCON alone is not enough for ANSI colours: here TERM is unset, and even "always" writes plain
// text.
TEST(Colour, AlwaysIntoAFileWithoutTermHoldsNoEscapes) {
  const auto out = scratch_dir("file") / "out.txt";
  test_support::ChildOptions options;
  options.env = isolated_env(std::nullopt, std::nullopt, "mintty.exe");
  options.stdout_path = out.string();
  const auto result = test_support::run(DASHBOARD_TESTS_EXE, {"--color", "always"}, options);
  EXPECT_TRUE(result.exited_with(0)) << result.err;
  const std::string text = read_file(out);
  // Checked before the absence of escapes, which an empty file would pass as well.
  EXPECT_NE(text.find("test result: ok. 5 passed"), std::string::npos) << text;
  EXPECT_EQ(text.find(ESC), std::string::npos) << text;
}

TEST(Colour, MissingDescriptionUnderMinttyUsesAnsiColours) {
  test_support::ChildOptions options;
  // Unlike the test above, TERM is set here, but to a name without a description; together with
  // MSYSCON that selects the built-in ANSI sequences.
  options.env = isolated_env("no-such-terminal", std::nullopt, "mintty.exe");
  for (const char* format : {"pretty", "terse"}) {
    const auto result = test_support::run(DASHBOARD_TESTS_EXE, {"--color", "always", "--format", format}, options);
    EXPECT_TRUE(result.exited_with(0)) << result.err;
    // The coloured word depends on the format: pretty writes "ok" for a passed test, terse a
    // single dot. 32 is ANSI green and 0 the reset.
    const std::string word = std::string(format) == "pretty" ? "ok" : ".";
    EXPECT_NE(result.out.find(ESC + "[32m" + word + ESC + "[0m"), std::string::npos) << result.out;
  }
  // Without MSYSCON there is no description: console attributes, which a pipe never shows.
  options.env = isolated_env("no-such-terminal");
  const auto plain = test_support::run(DASHBOARD_TESTS_EXE, {"--color", "always"}, options);
  EXPECT_TRUE(plain.exited_with(0)) << plain.err;
  EXPECT_EQ(plain.out.find(ESC), std::string::npos) << plain.out;
}

TEST(Colour, DescriptionFromTerminfo) {
  test_support::ChildOptions options;
  options.env = isolated_env("fxcolour", testrun::platform::utf8_of(fixtures()));
  const auto coloured = test_support::run(DASHBOARD_TESTS_EXE, {"--color", "always"}, options);
  EXPECT_TRUE(coloured.exited_with(0)) << coloured.err;
  // Green is colour 2, so setaf expands to "<2>" and sgr0 adds "</>". These visible marks can only
  // come from the fixture, not from built-in sequences.
  EXPECT_NE(coloured.out.find(" ... <2>ok</>\n"), std::string::npos) << coloured.out;
  EXPECT_NE(coloured.out.find("test result: <2>ok</>. 5 passed"), std::string::npos) << coloured.out;

  // Three ways to stay plain although a usable description exists: colours turned off, the default
  // with a pipe as output, and a listing even under "always". Both setaf and sgr0 contain "<", so
  // one such character would betray a colour.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--color", "never"}, {}, {"--color", "always", "--list"}}) {
    const auto plain = test_support::run(DASHBOARD_TESTS_EXE, args, options);
    EXPECT_TRUE(plain.exited_with(0)) << plain.err;
    EXPECT_EQ(plain.out.find('<'), std::string::npos) << plain.out;
  }
}

// The description is found, but its setaf cannot be expanded. The run must then end with 101 and
// name the bad option "z", not carry on without colours.
TEST(Colour, ExpansionErrorEndsTheRunAsAnIoError) {
  test_support::ChildOptions options;
  options.env = isolated_env("fxbroken", testrun::platform::utf8_of(fixtures()));
  const auto result = test_support::run(DASHBOARD_TESTS_EXE, {"--color", "always"}, options);
  EXPECT_TRUE(result.exited_with(101));
  EXPECT_NE(result.err.find("Custom { kind: InvalidData, error: \"unrecognized format option z\" }"), std::string::npos)
      << result.err;
}

// Runs the executable with a pseudo-terminal as standard output and returns what it wrote
// there (the terminal turns "\n" into "\r\n").
std::string run_on_pty(const std::vector<std::string>& args, const test_support::EnvOverrides& overrides) {
  test_support::ChildOptions options;
  options.env = overrides;
  options.output = test_support::ChildOutput::Terminal;
  const auto result = test_support::run(DASHBOARD_TESTS_EXE, args, options);
  // This check does not stop the test, so the caller still gets the output and makes its own
  // checks on it.
  EXPECT_TRUE(result.exited_with(0)) << result.out;
  return result.out;
}

TEST(Colour, AutoColoursOnATerminalUnlessCaptureIsOff) {
  SKIP_ON_WINDOWS(test_support::NO_TERMINAL_FOR_A_CHILD);
  // No description: the console-attribute terminal shows colours as ANSI on a terminal.
  const auto env = isolated_env(std::nullopt);
  const std::string coloured = run_on_pty({}, env);
  EXPECT_NE(coloured.find(" ... " + ESC + "[32mok" + ESC + "[0m\r\n"), std::string::npos) << coloured;

  const std::string no_capture = run_on_pty({"--no-capture"}, env);
  // Finding "ok." directly after the label already shows an uncoloured word, since an escape would
  // stand between them; it also proves that the run reached its summary.
  EXPECT_NE(no_capture.find("test result: ok."), std::string::npos) << no_capture;
  EXPECT_EQ(no_capture.find(ESC), std::string::npos) << no_capture;

  auto env_no_capture = env;
  // The variable must have the same effect as the --no-capture flag above.
  env_no_capture.emplace_back("TESTRUN_NOCAPTURE", "1");
  EXPECT_EQ(run_on_pty({}, env_no_capture).find(ESC), std::string::npos);
}

TEST(Colour, AutoOnATerminalWithASystemDescription) {
  SKIP_ON_WINDOWS(test_support::NO_TERMINAL_FOR_A_CHILD);
  // Both terminfo variables are unset so that the system's own database is searched, which must
  // know xterm-256color.
  const std::string out =
      run_on_pty({}, {{"TERM", "xterm-256color"}, {"TERMINFO", std::nullopt}, {"TERMINFO_DIRS", std::nullopt}});
  // The reset tells the source of the colours: this description's sgr0 is ESC(B ESC[m, while the
  // built-in sequences end with ESC[0m. The green is the same in both.
  EXPECT_NE(out.find(" ... " + ESC + "[32mok" + ESC + "(B" + ESC + "[m\r\n"), std::string::npos) << out;
}

}  // namespace
