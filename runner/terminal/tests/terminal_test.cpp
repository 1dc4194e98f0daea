/*
 * Checks what the two kinds of terminal write, how one of them is picked from the environment, and
 * when output is coloured at all. Most tests point a terminal at a pipe, a pseudo-terminal or the
 * standard output of a copied process, make a few calls and then compare the exact bytes that
 * arrived. The capability terminal is mostly given descriptions built in memory, so those tests do
 * not depend on the installed database. The tests for opening and for the colour decision depend
 * on environment variables, which the whole process shares, and set them through an EnvGuard
 * before a terminal is opened.
 */
#include <gtest/gtest.h>

#include <functional>

#include "terminal_test_support.hpp"
#include "test_support/terminfo.hpp"
#include "test_support/windows_skip.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/platform/internal/child_process.hpp"
#include "testrun/platform/internal/pseudo_terminal.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/terminal/internal/capability_terminal.hpp"
#include "testrun/terminal/internal/console_attribute_terminal.hpp"
#include "testrun/terminal/terminal.hpp"

namespace {

using terminal_test::EnvGuard;
using terminal_test::Pipe;
using testrun::terminal::CapabilityTerminal;
using testrun::terminal::ConsoleAttributeTerminal;
using testrun::terminal::TerminalDescription;

// Without a value for colors the number is left out of the description altogether, which is a
// different case from storing 0.
TerminalDescription description(std::optional<std::uint32_t> colors,
                                std::map<std::string, std::string, std::less<>> strings) {
  TerminalDescription d;
  d.names = {"test"};
  if (colors) d.numbers.emplace("colors", *colors);
  d.strings = std::move(strings);
  return d;
}

// Only fits colours 0 to 7: 2 gives "32", but 10 would give "310", so a bright colour has to be
// lowered before it is expanded.
const std::string SETAF = "\x1b[3%p1%dm";
// Below 8 this writes 3 and the colour, from 8 to 15 it writes 9 and the colour less 8, and from
// 16 on 38;5; and the colour. So 10 becomes "92".
const std::string SETAF_256 = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";

// ---- CapabilityTerminal -----------------------------------------------------------------

TEST(CapabilityTerminal, ColourCountNeedsSetafAndSetab) {
  struct Case {
    std::optional<std::uint32_t> colors;
    bool setaf, setab;
    std::uint32_t count;
  };
  // The number of colours counts only when both strings are present; if either string or the
  // number itself is absent, the count is 0.
  for (const Case& c : {Case{8, true, true, 8}, Case{256, true, true, 256}, Case{8, true, false, 0},
                        Case{8, false, true, 0}, Case{std::nullopt, true, true, 0}}) {
    std::map<std::string, std::string, std::less<>> strings;
    if (c.setaf) strings["setaf"] = SETAF;
    if (c.setab) strings["setab"] = "\x1b[4%p1%dm";
    // Descriptor -1 will do here, because the count comes from the description and nothing is
    // written.
    EXPECT_EQ(CapabilityTerminal(-1, description(c.colors, strings)).colour_count(), c.count)
        << c.setaf << c.setab << c.colors.value_or(0);
  }
}

TEST(CapabilityTerminal, SetForeground) {
  struct Case {
    std::uint32_t colors;
    std::string setaf;
    std::uint32_t colour;
    bool done;
    std::string written;
  };
  // With 8 colours, 10 is lowered by 8 to 2 and written as "32", and 8 becomes 0, written as "30".
  // With 16 colours 10 is in range and stays bright.
  const Case cases[] = {
      {8, SETAF, 2, true, "\x1b[32m"},
      {8, SETAF, 10, true, "\x1b[32m"},  // bright dims
      {16, SETAF_256, 10, true, "\x1b[92m"},
      {16, SETAF_256, 2, true, "\x1b[32m"},
      {256, SETAF_256, 200, true, "\x1b[38;5;200m"},
      {8, SETAF, 16, false, ""},  // no dimming above 15
      {8, SETAF, 8, true, "\x1b[30m"},
      {0, SETAF, 1, false, ""},
  };
  for (const Case& c : cases) {
    Pipe pipe;
    // The setab value "x" is there because colouring needs the capability to exist; it must not
    // show up in the output.
    CapabilityTerminal terminal(pipe.write_descriptor(),
                                description(c.colors, {{"setaf", c.setaf}, {"setab", "x"}, {"sgr0", "\x1b[0m"}}));
    // A colour the terminal cannot show is not an error: the result holds false and nothing is
    // written.
    const auto result = terminal.set_foreground(c.colour);
    ASSERT_TRUE(result.has_value()) << result.error().describe();
    EXPECT_EQ(*result, c.done) << c.colors << "/" << c.colour;
    EXPECT_EQ(pipe.drain(), c.written) << c.colors << "/" << c.colour;
  }
}

TEST(CapabilityTerminal, WithoutSetabNothingIsColouredButResetStillWrites) {
  Pipe pipe;
  CapabilityTerminal terminal(pipe.write_descriptor(), description(8, {{"setaf", SETAF}, {"sgr0", "\x1b[0m"}}));
  // Without setab the colour count is 0, so nothing can be coloured. The reset depends on its own
  // strings and not on that count.
  EXPECT_EQ(terminal.set_foreground(testrun::terminal::GREEN).value(), false);
  EXPECT_EQ(terminal.reset_colours().value(), true);
  EXPECT_EQ(pipe.drain(), "\x1b[0m");
}

TEST(CapabilityTerminal, ResetUsesTheFirstOfSgr0SgrOp) {
  struct Case {
    std::map<std::string, std::string, std::less<>> strings;
    bool done;
    std::string written;
  };
  // With every parameter 0 both conditions in sgr are false, so "7;" and "4;" are skipped and a
  // plain reset is left. The last row has none of the three strings, which gives false and no
  // output.
  const Case cases[] = {
      {{{"sgr0", "A"}, {"sgr", "B"}, {"op", "C"}}, true, "A"},
      // sgr is expanded with every parameter 0
      {{{"sgr", "\x1b[0%?%p1%t;7%;%?%p2%t;4%;m"}, {"op", "C"}}, true, "\x1b[0m"},
      {{{"op", "\x1b[39;49m"}}, true, "\x1b[39;49m"},
      {{{"setaf", SETAF}}, false, ""},
  };
  for (const Case& c : cases) {
    Pipe pipe;
    CapabilityTerminal terminal(pipe.write_descriptor(), description(8, c.strings));
    EXPECT_EQ(terminal.reset_colours().value(), c.done);
    EXPECT_EQ(pipe.drain(), c.written);
  }
}

TEST(CapabilityTerminal, ExpansionErrorsAreInvalidData) {
  Pipe pipe;
  // An empty setab still counts as present, so the colour count is 8 and the faulty setaf is
  // really expanded. The sgr0 value fails because %+ finds nothing on the stack.
  CapabilityTerminal terminal(pipe.write_descriptor(),
                              description(8, {{"setaf", "%p1%z"}, {"setab", ""}, {"sgr0", "%+"}}));
  const auto set = terminal.set_foreground(testrun::terminal::RED);
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().code, std::errc::illegal_byte_sequence);
  EXPECT_EQ(set.error().message, "unrecognized format option z");
  EXPECT_EQ(set.error().describe(), "Custom { kind: InvalidData, error: \"unrecognized format option z\" }");
  const auto reset = terminal.reset_colours();
  ASSERT_FALSE(reset.has_value());
  EXPECT_EQ(reset.error().message, "stack is empty");
  // Expansion has to succeed before the first byte is written, so a faulty capability leaves no
  // partial escape behind.
  EXPECT_EQ(pipe.drain(), "");
}

TEST(CapabilityTerminal, WriteFailuresAreReturned) {
  // The system's own error for a descriptor that is not open (EBADF, or an invalid handle).
  const testrun::platform::IoStatus not_open = testrun::platform::write_all(-1, "text");
  // An IoStatus holds a value when the write failed. Taking the code from a real failure keeps the
  // comparison free of any system's own numbers.
  ASSERT_TRUE(not_open.has_value());
  CapabilityTerminal terminal(-1, description(8, {{"setaf", SETAF}, {"setab", ""}, {"sgr0", "\x1b[0m"}}));
  // write hands back a status whose value is the error, while the two colour calls return a result
  // with an error side.
  EXPECT_EQ(terminal.write("text").value().code, not_open->code);
  EXPECT_EQ(terminal.set_foreground(testrun::terminal::GREEN).error().code, not_open->code);
  EXPECT_EQ(terminal.reset_colours().error().code, not_open->code);
}

// ---- ConsoleAttributeTerminal -----------------------------------------------------------

TEST(ConsoleAttributeTerminal, TracksColoursAndWritesNothingIntoAPipe) {
  Pipe pipe;
  ConsoleAttributeTerminal terminal(pipe.write_descriptor());
  // With a pipe behind the terminal the defaults are white on black, and the reset below must
  // return to exactly these.
  EXPECT_EQ(terminal.default_foreground(), testrun::terminal::WHITE);
  EXPECT_EQ(terminal.default_background(), testrun::terminal::BLACK);
  // The call reports true although no bytes go out: the tracked colour changes, and the pipe
  // receives nothing but the text.
  EXPECT_EQ(terminal.set_foreground(testrun::terminal::GREEN).value(), true);
  EXPECT_EQ(terminal.foreground(), testrun::terminal::GREEN);
  EXPECT_FALSE(terminal.write("ok").has_value());
  EXPECT_EQ(terminal.reset_colours().value(), true);
  EXPECT_EQ(terminal.foreground(), testrun::terminal::WHITE);
  EXPECT_EQ(terminal.background(), testrun::terminal::BLACK);
  EXPECT_EQ(pipe.drain(), "ok");
}

TEST(ConsoleAttributeTerminal, OnATerminalShowsTheColoursAsAnsiEscapes) {
  SKIP_ON_WINDOWS(
      "Windows has no pseudo-terminal pair, and a console changes attributes instead of writing escapes; "
      "covered by WindowsConsole.*, which windows.console runs on a real Wine console");
  testrun::platform::PseudoTerminal pty;
  ASSERT_TRUE(pty.is_open());
  {
    // The block ends the terminal's life before the pseudo-terminal it writes to is closed and
    // drained.
    ConsoleAttributeTerminal terminal(pty.terminal_descriptor());
    ASSERT_TRUE(terminal.set_foreground(testrun::terminal::GREEN).has_value());
    ASSERT_FALSE(terminal.write("ok").has_value());
    ASSERT_TRUE(terminal.reset_colours().has_value());
    // Adding 8 selects the bright variant, which appears as 91 in the expected output instead of
    // 31.
    ASSERT_TRUE(terminal.set_foreground(testrun::terminal::RED + 8).has_value());
    ASSERT_TRUE(terminal.reset_colours().has_value());
  }
  EXPECT_EQ(pty.close_and_drain(), "\x1b[32mok\x1b[0m\x1b[91m\x1b[0m");
}

// ---- Opening the terminal ---------------------------------------------------------------

TEST(OpenTerminal, PicksTheTerminalKindFromTheEnvironment) {
  // This path is not created. Using it for HOME and TERMINFO_DIRS keeps descriptions installed on
  // the machine out of the search.
  const auto nowhere = (terminal_test::scratch_dir("open") / "none").string();
  // fxopen: colors#8, setaf=<%p1%d>, setab=[%p1%d], sgr0=<0>
  const auto db = test_support::terminfo_database(terminal_test::FIXTURES);
  struct Case {
    const char* what;
    std::optional<std::string> term, msyscon;
    bool capability;
    std::string coloured;  // GREEN "ok", then reset
  };
  // TERM has to be set for any description to be used, so the first row gets the console terminal
  // even though MSYSCON names mintty.
  const Case cases[] = {
      {"TERM unset", std::nullopt, "mintty.exe", false, "ok"},
      {"no description", "no-such-terminal", std::nullopt, false, "ok"},
      {"mintty fallback", "no-such-terminal", "mintty.exe", true, "\x1b[32mok\x1b[0m"},
      {"fixture", "fxopen", std::nullopt, true, "<2>ok<0>"},
  };
  for (const Case& c : cases) {
    EnvGuard env;
    env.set("TERMINFO", db.string()).set("TERMINFO_DIRS", nowhere).set("HOME", nowhere);
    // Both variables are removed explicitly when a row has no value, because the shell that runs
    // the tests may have set them.
    c.term ? env.set("TERM", *c.term) : env.unset("TERM");
    c.msyscon ? env.set("MSYSCON", *c.msyscon) : env.unset("MSYSCON");
    Pipe pipe;
    const auto terminal = testrun::terminal::open_terminal(pipe.write_descriptor());
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(dynamic_cast<CapabilityTerminal*>(terminal.get()) != nullptr, c.capability) << c.what;
    EXPECT_EQ(dynamic_cast<ConsoleAttributeTerminal*>(terminal.get()) != nullptr, !c.capability) << c.what;
    ASSERT_TRUE(terminal->set_foreground(testrun::terminal::GREEN).has_value());
    ASSERT_FALSE(terminal->write("ok").has_value());
    ASSERT_TRUE(terminal->reset_colours().has_value());
    // The fixture writes visible markers, so "<2>" shows that its own setaf was expanded with
    // GREEN. A capability terminal writes its escapes into a pipe too, unlike the console one.
    EXPECT_EQ(pipe.drain(), c.coloured) << c.what;
  }
}

// ---- The colour decision with standard output on a real pseudo-terminal ----------------

// Runs body in a copy of this process whose standard output is a new pseudo-terminal (or
// a pipe) and returns what it wrote.
std::string run_child(bool on_pty, const std::function<void()>& body) {
  // What the body changes in memory stays in the copy, so its output is its only way to report a
  // result.
  return testrun::platform::run_in_copy(body, on_pty);
}

// What a console sink does with one coloured word under these settings.
void write_ok(const testrun::model::RunSettings& settings) {
  // Opened inside the body, so that it sees the standard output of the copy and not that of the
  // test program.
  const auto terminal = testrun::terminal::open_stdout_terminal();
  // Whether to colour and which terminal is open are separate decisions, so colour can be on while
  // the terminal writes no escapes.
  const bool colour = testrun::model::color_enabled(settings);
  if (colour) (void)terminal->set_foreground(testrun::terminal::GREEN);
  (void)terminal->write("ok");
  if (colour) (void)terminal->reset_colours();
}

TEST(ColourDecision, AutoColoursOnATerminalOnlyWithCapture) {
  SKIP_ON_WINDOWS(test_support::NO_TERMINAL_FOR_A_CHILD);
  EnvGuard env;
  // Without TERM no description is found, so the escapes expected below come from the console
  // terminal.
  env.unset("TERM").unset("MSYSCON");
  testrun::model::RunSettings captured;
  testrun::model::RunSettings no_capture;
  no_capture.no_capture = true;
  testrun::model::RunSettings always;
  always.color = testrun::model::ColorChoice::Always;

  const auto report_detection = [] {
    (void)testrun::platform::write_all(testrun::platform::standard_output,
                                       testrun::platform::stdout_is_terminal() ? "T" : "F");
  };
  // Detection is checked on its own first, so that a later mismatch points to the settings and not
  // to the pseudo-terminal.
  EXPECT_EQ(run_child(true, report_detection), "T");
  EXPECT_EQ(run_child(false, report_detection), "F");

  EXPECT_EQ(run_child(true, [&] { write_ok(captured); }), "\x1b[32mok\x1b[0m");
  EXPECT_EQ(run_child(true, [&] { write_ok(no_capture); }), "ok");
  EXPECT_EQ(run_child(false, [&] { write_ok(captured); }), "ok");
  // Forced colour into a pipe without TERM: the console terminal writes no escapes.
  EXPECT_EQ(run_child(false, [&] { write_ok(always); }), "ok");
}

TEST(ColourDecision, SystemDescriptionOnAPty) {
  SKIP_ON_WINDOWS(test_support::NO_TERMINAL_FOR_A_CHILD);
  EnvGuard env;
  env.set("TERM", "xterm-256color").unset("TERMINFO").unset("TERMINFO_DIRS");
  testrun::model::RunSettings captured;
  // The reset shows which terminal was used: these are the bytes of the installed sgr0, where the
  // console terminal would write "\x1b[0m".
  EXPECT_EQ(run_child(true, [&] { write_ok(captured); }), "\x1b[32mok\x1b(B\x1b[m");
}

}  // namespace
