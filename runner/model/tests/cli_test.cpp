/*
 * Tests the command-line parser by running it on tables of arguments and environment variables and
 * comparing each result with one of four expected endings. A table row goes through check, which
 * calls parse and then compares the outcome, the message or settings, and the captured output.
 * parse puts the program name in front, sets the environment, collects both output streams in
 * strings and turns a panic into text. Further tests read the option rows back out of the help
 * text and feed them to the parser, so the help and the accepted options cannot drift apart. The
 * last two call the parser directly, to reach its default writers and its reporting of failed
 * writes.
 */
#include "testrun/model/cli.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "test_support/env_guard.hpp"
#include "test_support/files.hpp"
#include "test_support/not_unicode.hpp"
#include "test_support/quiet_panics.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/platform/internal/descriptor_redirect.hpp"

namespace {

using test_support::EnvGuard;
using test_support::EnvSettings;
using testrun::model::ColorChoice;
using testrun::model::IgnoredMode;
using testrun::model::ParseOutcome;
using testrun::model::ReportFormat;
using testrun::model::RunSettings;
using testrun::model::TimeLimits;

// The usage line repeats this name, and the golden help text is compared whole, so a change here
// needs the same change in that file.
const std::string PROGRAM = "./target/dashboard_projection_tests";

// What one command line should come to.
struct Runs {
  // A row states only how it differs from the defaults, yet check compares the whole settings
  // object, so an unexpected change in another field fails too.
  std::function<void(RunSettings&)> adjust;  // applied to the defaults
};
// The message is compared in full, so a row pins the exact wording and punctuation.
struct Rejects {
  std::string message;
};
// In these tables a panic is expected for malformed environment variables, while a malformed
// argument is expected as Rejects.
struct Panics {
  std::string message;
};
// Carries no text, because check looks only at the usage line; the full help is compared with the
// golden file in its own test.
struct ShowsHelp {};
using Expectation = std::variant<Runs, Rejects, Panics, ShowsHelp>;

// Kept an aggregate so that the tables can write rows as plain brace lists; the order of the
// fields is therefore the order within each row.
struct Case {
  std::vector<std::string> args;  // after the program name
  EnvSettings env;
  Expectation expected;
};

// Without an argument nothing is adjusted, so runs() expects exactly the default settings, as the
// row for --test does.
Runs runs(std::function<void(RunSettings&)> adjust = [](RunSettings&) {}) { return Runs{std::move(adjust)}; }
Rejects rejects(std::string message) { return Rejects{std::move(message)}; }
Panics panics(std::string message) { return Panics{std::move(message)}; }

// Gives readable text for failure messages only. Equality is decided by the settings' own
// comparison, and time limits show here just as "ensure" or "report", without their thresholds.
std::string describe(const RunSettings& s) {
  std::ostringstream out;
  out << "list=" << s.list << " exact=" << s.exact << " filters=[";
  for (const auto& f : s.filters) out << '"' << f << "\",";
  out << "] skip=[";
  for (const auto& f : s.skip_patterns) out << '"' << f << "\",";
  // Enumerations print as their numbers and an unset optional as a dash, so a seed of 0 and no
  // seed at all look different.
  out << "] ignored=" << static_cast<int>(s.ignored_mode) << " esp=" << s.exclude_should_panic
      << " frip=" << s.force_run_in_process << " tests=" << s.run_tests << " benches=" << s.run_benchmarks
      << " log=" << (s.log_file ? s.log_file->string() : "-") << " nocap=" << s.no_capture
      << " color=" << static_cast<int>(s.color) << " format=" << static_cast<int>(s.format) << " shuffle=" << s.shuffle
      << " seed=" << (s.shuffle_seed ? std::to_string(*s.shuffle_seed) : "-")
      << " threads=" << (s.test_threads ? std::to_string(*s.test_threads) : "-")
      << " time=" << (s.time_limits ? (s.time_limits->fail_on_excess ? "ensure" : "report") : "-")
      << " fail_fast=" << s.fail_fast << " show_output=" << s.show_output;
  return out.str();
}

// The brackets keep empty and padded arguments visible: a row with "-" and "" is labelled "args:
// [-] [] env:".
std::string label(const Case& c) {
  std::string text = "args:";
  for (const auto& arg : c.args) text += " [" + arg + "]";
  text += " env:";
  for (const auto& [name, value] : c.env) text += " " + name + "=[" + value + "]";
  return text;
}

// After parse, either outcome or panic is set, not both. Readers must rule out a panic before they
// dereference outcome.
struct Captured {
  std::optional<ParseOutcome> outcome;
  std::optional<std::string> panic;
  std::string out;
  std::string err;
};

// Runs the parser once in a controlled environment. The tail excludes the program name, which is
// added here because the parser expects it as the first argument.
Captured parse(const std::vector<std::string>& tail, const EnvSettings& env) {
  // The guard and the panic silencer are named locals so that they last through the parser call;
  // unnamed temporaries would be gone before it started.
  EnvGuard guard(env);
  test_support::QuietPanics quiet;
  std::vector<std::string> args{PROGRAM};
  args.insert(args.end(), tail.begin(), tail.end());
  Captured captured;
  // Both writers hold a reference to captured, so they may be used only while this function runs.
  const testrun::model::ParseWriters writers{
      [&](std::string_view text) -> testrun::platform::IoStatus {
        // Appending keeps all the text if the parser writes in several pieces, and the empty
        // status tells it that the write succeeded.
        captured.out += text;
        return std::nullopt;
      },
      [&](std::string_view text) -> testrun::platform::IoStatus {
        captured.err += text;
        return std::nullopt;
      },
  };
  try {
    captured.outcome = testrun::model::parse_run_settings(args, writers);
  } catch (const testrun::Panic& panic) {
    // Only this panic type becomes a result that a row can expect. Any other exception leaves the
    // function and fails the test.
    captured.panic = testrun::checks::panic_text(panic);
  }
  return captured;
}

// The fatal assertions return from this function only, so one failing row does not keep a table's
// loop from going on to the next.
void check(const Case& c) {
  // Every row fails on the same few lines below, so the label is what tells a reader which row it
  // was.
  SCOPED_TRACE(label(c));
  const Captured got = parse(c.args, c.env);
  if (const auto* run = std::get_if<Runs>(&c.expected)) {
    // outcome is empty after a panic, so the check has to stop here before the next line
    // dereferences it.
    ASSERT_FALSE(got.panic) << *got.panic;
    ASSERT_EQ(got.outcome->kind, ParseOutcome::Kind::Run) << got.outcome->message;
    // Starts from the same defaults as the parser's result is measured against; adjust then
    // applies the row's differences.
    RunSettings expected;
    run->adjust(expected);
    EXPECT_EQ(got.outcome->settings, expected)
        << "got:      " << describe(got.outcome->settings) << "\nexpected: " << describe(expected);
    // An accepted --logfile writes a warning, which has its own test. Without it, a successful run
    // must leave standard error empty.
    if (!expected.log_file) {
      EXPECT_EQ(got.err, "");
    }
  } else if (const auto* rejected = std::get_if<Rejects>(&c.expected)) {
    ASSERT_FALSE(got.panic) << *got.panic;
    ASSERT_EQ(got.outcome->kind, ParseOutcome::Kind::Rejected) << describe(got.outcome->settings);
    EXPECT_EQ(got.outcome->message, rejected->message);
    EXPECT_EQ(got.err, "");
  } else if (const auto* panicked = std::get_if<Panics>(&c.expected)) {
    // Has to be fatal, since the next line dereferences the panic text.
    ASSERT_TRUE(got.panic) << "no panic";
    EXPECT_EQ(*got.panic, panicked->message);
    EXPECT_EQ(got.err, "");
  } else {
    // The one alternative left is ShowsHelp.
    ASSERT_FALSE(got.panic) << *got.panic;
    ASSERT_EQ(got.outcome->kind, ParseOutcome::Kind::HelpShown) << got.outcome->message;
    EXPECT_TRUE(got.out.starts_with("Usage: " + PROGRAM + " [OPTIONS] [FILTERS...]\n")) << got.out;
    EXPECT_EQ(got.err, "");
    // Leaves before the last check, because help is the one ending that is allowed to write to
    // standard output.
    return;
  }
  EXPECT_EQ(got.out, "") << "only help writes to standard output";
}

// unstable_and copies just the first entry, so the list must keep at least this one.
const EnvSettings UNSTABLE{{"TESTRUN_UNSTABLE", "1"}};
// Only half of what unstable options need: the environment switch must be set as well.
const std::vector<std::string> Z{"-Z", "unstable-options"};

// Puts the switch in front, so {"--report-time"} becomes -Z unstable-options --report-time. A list
// that already holds -Z must not pass through here, as the parser would reject the option as given
// twice.
std::vector<std::string> with_z(std::vector<std::string> args) {
  args.insert(args.begin(), Z.begin(), Z.end());
  return args;
}

// Adds the environment half of the gate to a row's own variables; the command line still needs Z
// or with_z.
EnvSettings unstable_and(EnvSettings env) {
  env.insert(env.begin(), UNSTABLE.front());
  return env;
}

// The caller supplies the quotes and the kind: passing "shuffle" in quotes followed by the word
// flag gives: The "shuffle" flag is only accepted, and so on.
std::string refusal(const std::string& what) {
  return "The " + what + " is only accepted on the nightly compiler with -Z unstable-options";
}

// Covers how arguments are split into options, values and filters, before their values are judged.
// An unknown option or a missing value ends the scan at once, while duplicates are reported only
// after it, so --exact --exact --bogus complains about bogus.
TEST(ParseRunSettings, ScanningRules) {
  const std::vector<Case> cases{
      {{}, {}, runs()},
      {{"alpha", "--exact", "beta"}, {}, runs([](RunSettings& s) {
         s.filters = {"alpha", "beta"};
         s.exact = true;
       })},
      {{"-", ""}, {}, runs([](RunSettings& s) {
         // A lone dash and an empty argument are filters, not options.
         s.filters = {"-", ""};
       })},
      {{"--", "--list", "-q", "--"}, {}, runs([](RunSettings& s) {
         // The first "--" ends the options and is dropped; the second is by then an ordinary
         // filter.
         s.filters = {"--list", "-q", "--"};
       })},
      {{"x", "--", "-h"}, {}, runs([](RunSettings& s) {
         // Behind "--" even -h is a filter, so no help is shown.
         s.filters = {"x", "-h"};
       })},
      {{"--skip", "a", "--skip=b", "--skip", "-c"}, {}, runs([](RunSettings& s) {
         // Repeated values are kept in the order given, and "-c" is taken as a value although it
         // looks like an option.
         s.skip_patterns = {"a", "b", "-c"};
       })},
      // Attached values keep further "=" and may be empty.
      {{"--logfile=a=b"}, {}, runs([](RunSettings& s) { s.log_file = "a=b"; })},
      {{"--skip="}, {}, runs([](RunSettings& s) { s.skip_patterns = {""}; })},
      // A value option takes the next argument whatever it looks like.
      {{"--logfile", "--list"}, {}, runs([](RunSettings& s) { s.log_file = "--list"; })},
      {{"--skip", "--"}, {}, runs([](RunSettings& s) { s.skip_patterns = {"--"}; })},
      {{"--color", "--list"}, {}, rejects("argument for --color must be auto, always, or never (was --list)")},
      // One-letter long names are short names; clusters take an attached value.
      {{"--q"}, {}, runs([](RunSettings& s) { s.format = ReportFormat::Terse; })},
      {{"--Z=unstable-options", "--fail-fast"}, UNSTABLE, runs([](RunSettings& s) { s.fail_fast = true; })},
      {{"-Zunstable-options", "--fail-fast"}, UNSTABLE, runs([](RunSettings& s) { s.fail_fast = true; })},
      {{"-qZunstable-options", "--shuffle"}, UNSTABLE, runs([](RunSettings& s) {
         // In the cluster -qZunstable-options, q is a flag and Z takes the rest as its value. Both
         // effects must show: Terse comes from q, and --shuffle is accepted only because Z
         // received its value.
         s.format = ReportFormat::Terse;
         s.shuffle = true;
       })},
      {{"-qZ", "unstable-options", "--shuffle"}, UNSTABLE, runs([](RunSettings& s) {
         // With Z as the last letter of the cluster nothing is left to attach, so the value comes
         // from the next argument.
         s.format = ReportFormat::Terse;
         s.shuffle = true;
       })},
      // Scan failures, each stopping at the first.
      {{"--bogus"}, {}, rejects("Unrecognized option: 'bogus'")},
      {{"--he"}, {}, rejects("Unrecognized option: 'he'")},
      {{"--List"}, {}, rejects("Unrecognized option: 'List'")},
      {{"--include"}, {}, rejects("Unrecognized option: 'include'")},
      {{"---list"}, {}, rejects("Unrecognized option: '-list'")},
      {{"--=x"}, {}, rejects("Unrecognized option: ''")},
      {{"-Q"}, {}, rejects("Unrecognized option: 'Q'")},
      {{"-qxh"}, {}, rejects("Unrecognized option: 'x'")},
      {{"-q\xC3\xA9"}, {}, rejects("Unrecognized option: '\xC3\xA9'")},
      {{"--help", "--bogus"}, {}, rejects("Unrecognized option: 'bogus'")},
      {{"-y", "--color"}, {}, rejects("Unrecognized option: 'y'")},
      {{"--color"}, {}, rejects("Argument to option 'color' missing")},
      {{"--list", "-Z"}, {}, rejects("Argument to option 'Z' missing")},
      {{"-qZ"}, {}, rejects("Argument to option 'Z' missing")},
      {{"--Z"}, {}, rejects("Argument to option 'Z' missing")},
      {{"--list=yes"}, {}, rejects("Option 'list' does not take an argument")},
      {{"--list="}, {}, rejects("Option 'list' does not take an argument")},
      {{"--h=1"}, {}, rejects("Option 'h' does not take an argument")},
      // Duplicates: after the whole scan, in table order, by primary name.
      {{"-q", "-q"}, {}, rejects("Option 'quiet' given more than once")},
      {{"-q", "--quiet"}, {}, rejects("Option 'quiet' given more than once")},
      {{"-Z", "a", "-Z", "b"}, {}, rejects("Option 'Z' given more than once")},
      {{"-h", "--help"}, {}, rejects("Option 'help' given more than once")},
      {{"--exact", "--exact"}, {}, rejects("Option 'exact' given more than once")},
      {{"--color=a", "--color=b"}, {}, rejects("Option 'color' given more than once")},
      {{"--shuffle", "--shuffle", "--exact", "--exact"}, {}, rejects("Option 'exact' given more than once")},
      {{"--nocapture", "--nocapture", "--shuffle-seed=1", "--shuffle-seed=2"},
       {},
       rejects("Option 'shuffle-seed' given more than once")},
      {{"--nocapture", "--nocapture"}, {}, rejects("Option 'nocapture' given more than once")},
      {{"--exact", "--exact", "--bogus"}, {}, rejects("Unrecognized option: 'bogus'")},
      {{"--nocapture", "--no-capture"}, {}, runs([](RunSettings& s) { s.no_capture = true; })},
  };
  for (const auto& c : cases) check(c);
}

// Apart from the bare -h and --h, the rows add something that a later step would refuse, such as
// purple as a colour, to show that help is decided first. The scan still comes earlier: --help
// --bogus is rejected in ScanningRules.
TEST(ParseRunSettings, HelpComesAfterTheScanAndBeforeValidation) {
  const std::vector<Case> cases{
      {{"-h"}, {}, ShowsHelp{}},
      {{"--h"}, {}, ShowsHelp{}},
      {{"--help", "--color=purple"}, {}, ShowsHelp{}},
      {{"--include-ignored", "--ignored", "-qh", "--format", "json", "-Z", "x"}, {}, ShowsHelp{}},
      // Even a malformed variable is not read when help is shown.
      {{"-h", "-Z", "unstable-options", "--report-time", "--shuffle-seed=1"},
       {{"TESTRUN_UNSTABLE", ""}, {"TESTRUN_TIME_UNIT", "500"}, {"TESTRUN_SHUFFLE_SEED", "x"}},
       ShowsHelp{}},
  };
  for (const auto& c : cases) check(c);
}

// The gate opens only with both -Z unstable-options and the environment switch. With the argument
// alone, -Z itself is refused; with the variable alone, each unstable option is refused under its
// own name.
TEST(ParseRunSettings, UnstableGate) {
  const std::vector<Case> cases{
      {{"-Z", "unstable-options", "--format", "json"},
       {},
       rejects("the option `Z` is only accepted on the nightly compiler")},
      {{"-Z", "other"}, {}, rejects("the option `Z` is only accepted on the nightly compiler")},
      {{"-Z", "other"}, UNSTABLE, rejects("Unrecognized option to `Z`")},
      {{"-Z", "unstable-options", "--format", "json"}, {{"TESTRUN_UNSTABLE", ""}}, runs([](RunSettings& s) {
         // The variable is set but empty here, which is enough: being set counts, not the value.
         s.format = ReportFormat::Json;
       })},
      {{"-Z", "unstable-options", "--format=junit", "-q"}, UNSTABLE, runs([](RunSettings& s) {
         // An explicit --format wins over -q, whichever comes first on the line.
         s.format = ReportFormat::Junit;
       })},
      // The switch alone enables nothing.
      {{"--shuffle"}, UNSTABLE, rejects(refusal("\"shuffle\" flag"))},
      // A switch that is not valid Unicode counts as unset.
      {{"-Z", "unstable-options"},
       {{"TESTRUN_UNSTABLE", test_support::NOT_UNICODE}},
       rejects("the option `Z` is only accepted on the nightly compiler")},
      // Every refusal, one by one.
      {{"--force-run-in-process"}, {}, rejects(refusal("\"force-run-in-process\" flag"))},
      {{"--exclude-should-panic"}, {}, rejects(refusal("\"exclude-should-panic\" flag"))},
      {{"--fail-fast"}, {}, rejects(refusal("\"fail-fast\" flag"))},
      {{"--report-time"}, {}, rejects(refusal("\"report-time\" flag"))},
      {{"--ensure-time"}, {}, rejects(refusal("\"ensure-time\" flag"))},
      {{"--shuffle"}, {}, rejects(refusal("\"shuffle\" flag"))},
      {{"--shuffle-seed", "1"}, {}, rejects(refusal("\"shuffle-seed\" option"))},
      {{"--format", "json"}, {}, rejects(refusal("\"json\" format"))},
      {{"--format=junit"}, {}, rejects(refusal("\"junit\" format"))},
      // Their order follows the validation steps, not the command line.
      {{"--shuffle", "--fail-fast"}, {}, rejects(refusal("\"fail-fast\" flag"))},
      {{"--ensure-time", "--force-run-in-process"}, {}, rejects(refusal("\"force-run-in-process\" flag"))},
      {{"--report-time", "--exclude-should-panic"}, {}, rejects(refusal("\"exclude-should-panic\" flag"))},
      {{"--ensure-time", "--report-time"}, {}, rejects(refusal("\"report-time\" flag"))},
      {{"--shuffle-seed", "1", "--shuffle"}, {}, rejects(refusal("\"shuffle\" flag"))},
      {{"--format=json", "--shuffle-seed=x"}, {}, rejects(refusal("\"shuffle-seed\" option"))},
      {{"--format=json", "--color=bad"}, {}, rejects("argument for --color must be auto, always, or never (was bad)")},
      // Enabled, every unstable option lands in the settings.
      {with_z({"--force-run-in-process", "--exclude-should-panic", "--fail-fast", "--shuffle", "--shuffle-seed", "+7"}),
       UNSTABLE, runs([](RunSettings& s) {
         // Each flag must reach its own field, so swapped assignments in the parser would show up.
         // The plus sign in "+7" is accepted and the seed is 7.
         s.force_run_in_process = true;
         s.exclude_should_panic = true;
         s.fail_fast = true;
         s.shuffle = true;
         s.shuffle_seed = 7;
       })},
      {with_z({"--report-time"}), UNSTABLE, runs([](RunSettings& s) { s.time_limits = TimeLimits{}; })},
      {with_z({"--ensure-time"}), UNSTABLE, runs([](RunSettings& s) {
         // --ensure-time builds limits by itself, without --report-time, and marks excess as a
         // failure. No time variable is set, so the thresholds stay at their defaults.
         s.time_limits = TimeLimits{};
         s.time_limits->fail_on_excess = true;
       })},
      {with_z({"--report-time", "--ensure-time"}), UNSTABLE, runs([](RunSettings& s) {
         // Given together, the two options come to the same result as --ensure-time alone.
         s.time_limits = TimeLimits{};
         s.time_limits->fail_on_excess = true;
       })},
  };
  for (const auto& c : cases) check(c);
}

TEST(ParseRunSettings, UnstableRefusalsFollowTheStepsNotTheLineAndPrecedeLaterSteps) {
  // The order of this list is what the test asserts, so a new entry belongs at the position of its
  // validation step. Each option must be a single string, as with --shuffle-seed=1, because the
  // loop reverses them and would part an option from a separate value.
  const std::vector<std::pair<std::string, std::string>> in_step_order{
      {"--force-run-in-process", "\"force-run-in-process\" flag"},
      {"--exclude-should-panic", "\"exclude-should-panic\" flag"},
      {"--fail-fast", "\"fail-fast\" flag"},
      {"--report-time", "\"report-time\" flag"},
      {"--ensure-time", "\"ensure-time\" flag"},
      {"--shuffle", "\"shuffle\" flag"},
      {"--shuffle-seed=1", "\"shuffle-seed\" option"},
  };
  // Each line gives the options from `first` on, in reverse, and then a later step's failure:
  // the earliest in step order is the one refused.
  for (std::size_t first = 0; first <= in_step_order.size(); ++first) {
    // This pair is refused in a later step, so each command line holds an error that must lose to
    // any unstable option in front of it.
    std::vector<std::string> args{"--include-ignored", "--ignored"};
    for (std::size_t i = first; i < in_step_order.size(); ++i) {
      // Inserting at the front reverses the order. For first = 5 the line is --shuffle-seed=1
      // --shuffle --include-ignored --ignored, and the refusal must name shuffle, although the
      // seed is written first.
      args.insert(args.begin(), in_step_order[i].first);
    }
    // When first reaches the size of the list no unstable option is left, and the later failure
    // finally shows.
    check({args,
           {},
           first < in_step_order.size()
               ? rejects(refusal(in_step_order[first].second))
               : rejects("the options --include-ignored and --ignored are mutually exclusive")});
  }
}

// Covers the values of options and the order in which they are judged. Where a row has two faults,
// the message shows which step ran first: --color=bad with --test-threads=0 complains about the
// threads.
TEST(ParseRunSettings, ValidationStepsAndValues) {
  // Both prefixes stop inside the parenthesis; each row adds the reason and the closing bracket.
  const std::string threads_error = "argument for --test-threads must be a number > 0 (error: ";
  const std::string seed_error = "argument for --shuffle-seed must be a number (error: ";
  const std::vector<Case> cases{
      // Earlier steps win over later ones.
      {{"--color=bad", "--include-ignored", "--ignored"},
       {},
       rejects("the options --include-ignored and --ignored are mutually exclusive")},
      {{"--include-ignored", "--ignored", "--test-threads=0"},
       {},
       rejects("the options --include-ignored and --ignored are mutually exclusive")},
      {{"--color=bad", "--test-threads=0"}, {}, rejects("argument for --test-threads must not be 0")},
      {{"--format=bad", "--color=bad"}, {}, rejects("argument for --color must be auto, always, or never (was bad)")},
      {with_z({"--shuffle-seed=x", "--test-threads=x"}), UNSTABLE,
       rejects(seed_error + "invalid digit found in string)")},
      // Plain flags.
      {{"--list", "--show-output"}, {}, runs([](RunSettings& s) {
         s.list = true;
         s.show_output = true;
       })},
      {{"--bench"}, {}, runs([](RunSettings& s) {
         // Alone, --bench switches tests off. In the next row --test is given too, and run_tests
         // stays at its default.
         s.run_benchmarks = true;
         s.run_tests = false;
       })},
      {{"--bench", "--test"}, {}, runs([](RunSettings& s) { s.run_benchmarks = true; })},
      {{"--test"}, {}, runs()},
      {{"--include-ignored"}, {}, runs([](RunSettings& s) { s.ignored_mode = IgnoredMode::Include; })},
      {{"--ignored"}, {}, runs([](RunSettings& s) { s.ignored_mode = IgnoredMode::Only; })},
      {{"--include-ignored", "--ignored"},
       {},
       rejects("the options --include-ignored and --ignored are mutually exclusive")},
      // Thread counts.
      {{"--test-threads", "+4"}, {}, runs([](RunSettings& s) { s.test_threads = 4; })},
      {{"--test-threads=007"}, {}, runs([](RunSettings& s) { s.test_threads = 7; })},
      {{"--test-threads=18446744073709551615"}, {}, runs([](RunSettings& s) {
         // The largest unsigned 64-bit number is still accepted, and a row below shows that one
         // more is too large. The U suffix is needed because the literal does not fit a signed
         // 64-bit type.
         s.test_threads = 18446744073709551615U;
       })},
      {{"--test-threads", "0"}, {}, rejects("argument for --test-threads must not be 0")},
      {{"--test-threads=00"}, {}, rejects("argument for --test-threads must not be 0")},
      {{"--test-threads=+0"}, {}, rejects("argument for --test-threads must not be 0")},
      {{"--test-threads=-1"}, {}, rejects(threads_error + "invalid digit found in string)")},
      {{"--test-threads", "-1"}, {}, rejects(threads_error + "invalid digit found in string)")},
      {{"--test-threads="}, {}, rejects(threads_error + "cannot parse integer from empty string)")},
      {{"--test-threads=+"}, {}, rejects(threads_error + "invalid digit found in string)")},
      {{"--test-threads=++4"}, {}, rejects(threads_error + "invalid digit found in string)")},
      {{"--test-threads= 4"}, {}, rejects(threads_error + "invalid digit found in string)")},
      {{"--test-threads=4 "}, {}, rejects(threads_error + "invalid digit found in string)")},
      {{"--test-threads=18446744073709551616"}, {}, rejects(threads_error + "number too large to fit in target type)")},
      // Seeds.
      {with_z({"--shuffle-seed=18446744073709551615"}), UNSTABLE,
       runs([](RunSettings& s) { s.shuffle_seed = 18446744073709551615U; })},
      {with_z({"--shuffle-seed=18446744073709551616"}), UNSTABLE,
       rejects(seed_error + "number too large to fit in target type)")},
      {with_z({"--shuffle-seed="}), UNSTABLE, rejects(seed_error + "cannot parse integer from empty string)")},
      {with_z({"--shuffle-seed", "-3"}), UNSTABLE, rejects(seed_error + "invalid digit found in string)")},
      // Colour and format values are case-sensitive.
      {{"--color=always"}, {}, runs([](RunSettings& s) { s.color = ColorChoice::Always; })},
      {{"--color", "never"}, {}, runs([](RunSettings& s) { s.color = ColorChoice::Never; })},
      {{"--color=auto"}, {}, runs()},
      {{"--color=ALWAYS"}, {}, rejects("argument for --color must be auto, always, or never (was ALWAYS)")},
      {{"--color="}, {}, rejects("argument for --color must be auto, always, or never (was )")},
      {{"-q"}, {}, runs([](RunSettings& s) { s.format = ReportFormat::Terse; })},
      {{"-q", "--format", "pretty"}, {}, runs()},
      {{"--format=pretty", "--quiet"}, {}, runs()},
      {{"--format=terse"}, {}, runs([](RunSettings& s) { s.format = ReportFormat::Terse; })},
      {{"--format=JSON"}, {}, rejects("argument for --format must be pretty, terse, json or junit (was JSON)")},
      {with_z({"--format=xml"}), UNSTABLE,
       rejects("argument for --format must be pretty, terse, json or junit (was xml)")},
  };
  for (const auto& c : cases) check(c);
}

// The source of a bad value decides the ending: x as --shuffle-seed is rejected with a message,
// but x in TESTRUN_SHUFFLE_SEED panics. An explicit --shuffle-seed=5 keeps the variable from being
// read, so its bad value does no harm.
TEST(ParseRunSettings, EnvironmentSettings) {
  const std::vector<Case> cases{
      // TESTRUN_NOCAPTURE: anything but exactly "0"; read only without the flags.
      {{}, {{"TESTRUN_NOCAPTURE", "0"}}, runs()},
      {{}, {{"TESTRUN_NOCAPTURE", ""}}, runs([](RunSettings& s) { s.no_capture = true; })},
      {{}, {{"TESTRUN_NOCAPTURE", "00"}}, runs([](RunSettings& s) { s.no_capture = true; })},
      {{}, {{"TESTRUN_NOCAPTURE", " 0"}}, runs([](RunSettings& s) { s.no_capture = true; })},
      {{}, {{"TESTRUN_NOCAPTURE", test_support::NOT_UNICODE}}, runs()},
      {{"--nocapture"}, {{"TESTRUN_NOCAPTURE", "0"}}, runs([](RunSettings& s) { s.no_capture = true; })},
      // TESTRUN_SHUFFLE and TESTRUN_SHUFFLE_SEED count only with unstable options.
      {{}, {{"TESTRUN_SHUFFLE", "1"}, {"TESTRUN_SHUFFLE_SEED", "x"}}, runs()},
      {{}, unstable_and({{"TESTRUN_SHUFFLE", "1"}}), runs()},
      {Z, unstable_and({{"TESTRUN_SHUFFLE", "1"}}), runs([](RunSettings& s) { s.shuffle = true; })},
      {Z, unstable_and({{"TESTRUN_SHUFFLE", ""}}), runs([](RunSettings& s) { s.shuffle = true; })},
      {Z, unstable_and({{"TESTRUN_SHUFFLE", "0"}}), runs()},
      {Z, unstable_and({{"TESTRUN_SHUFFLE_SEED", "12"}}), runs([](RunSettings& s) { s.shuffle_seed = 12; })},
      {Z, unstable_and({{"TESTRUN_SHUFFLE_SEED", "+012"}}), runs([](RunSettings& s) { s.shuffle_seed = 12; })},
      {with_z({"--shuffle-seed=5"}), unstable_and({{"TESTRUN_SHUFFLE_SEED", "x"}}),
       runs([](RunSettings& s) { s.shuffle_seed = 5; })},
      {Z, unstable_and({{"TESTRUN_SHUFFLE_SEED", "x"}}), panics("TESTRUN_SHUFFLE_SEED is `x`, should be a number.")},
      {Z, unstable_and({{"TESTRUN_SHUFFLE_SEED", ""}}), panics("TESTRUN_SHUFFLE_SEED is ``, should be a number.")},
      {Z, unstable_and({{"TESTRUN_SHUFFLE_SEED", "18446744073709551616"}}),
       panics("TESTRUN_SHUFFLE_SEED is `18446744073709551616`, should be a number.")},
      // The time variables are read only when time limits are built, unit first.
      {Z, unstable_and({{"TESTRUN_TIME_UNIT", "500"}}), runs()},
      {with_z({"--report-time"}), unstable_and({{"TESTRUN_TIME_INTEGRATION", "100,200"}}), runs([](RunSettings& s) {
         // Starting from default limits shows that one variable changes one category and leaves
         // the others alone.
         s.time_limits = TimeLimits{};
         // The text "100,200" gives the warning time first and the critical time second, in
         // milliseconds. The two may be equal, but "200,100" panics in a row below, since the
         // warning would come after the critical time.
         s.time_limits->integration = {std::chrono::milliseconds(100), std::chrono::milliseconds(200)};
       })},
      {with_z({"--report-time"}), unstable_and({{"TESTRUN_TIME_UNIT", "500"}}),
       panics("Duration variable TESTRUN_TIME_UNIT expected to have 2 numbers separated by comma, but got 500")},
      {with_z({"--ensure-time"}), unstable_and({{"TESTRUN_TIME_DOCTEST", "x"}, {"TESTRUN_TIME_INTEGRATION", "1,y"}}),
       panics("Duration value in variable TESTRUN_TIME_INTEGRATION is expected to be a number, but got y")},
      // Read before later steps are validated, but after the refusals.
      {with_z({"--report-time", "--color=bad"}), unstable_and({{"TESTRUN_TIME_UNIT", "200,100"}}),
       panics("Test execution warn time should be less or equal to the critical time")},
      {{"--report-time", "--fail-fast"}, {{"TESTRUN_TIME_UNIT", "500"}}, rejects(refusal("\"fail-fast\" flag"))},
      // Thresholds come before the seed, and the seed before the ignored modes.
      {with_z({"--ensure-time", "--shuffle-seed=x", "--include-ignored", "--ignored"}),
       unstable_and({{"TESTRUN_TIME_DOCTEST", "5"}}),
       panics("Duration variable TESTRUN_TIME_DOCTEST expected to have 2 numbers separated by comma, but got 5")},
      {with_z({"--report-time"}), unstable_and({{"TESTRUN_TIME_UNIT", "500"}, {"TESTRUN_SHUFFLE_SEED", "x"}}),
       panics("Duration variable TESTRUN_TIME_UNIT expected to have 2 numbers separated by comma, but got 500")},
      {with_z({"--include-ignored", "--ignored"}), unstable_and({{"TESTRUN_SHUFFLE_SEED", "x"}}),
       panics("TESTRUN_SHUFFLE_SEED is `x`, should be a number.")},
  };
  for (const auto& c : cases) check(c);
}

// check skips standard error when a log file is expected, so the warning is tested here.
TEST(ParseRunSettings, LogfileWarningGoesToStandardErrorWithoutLineBreak) {
  const Captured accepted = parse({"--logfile", "run.log"}, {});
  ASSERT_EQ(accepted.outcome->kind, ParseOutcome::Kind::Run);
  EXPECT_EQ(accepted.outcome->settings.log_file, std::filesystem::path("run.log"));
  // The exact comparison also fails if a line break follows the text.
  EXPECT_EQ(accepted.err, "warning: `--logfile` is deprecated");
  EXPECT_EQ(accepted.out, "");

  // The first line fails in the scan and the second in validation. Neither may print the warning,
  // so it has to wait until the settings are accepted.
  for (const auto& tail : std::vector<std::vector<std::string>>{{"--logfile", "run.log", "--bogus"},
                                                                {"--logfile", "run.log", "--color=bad"}}) {
    const Captured refused = parse(tail, {});
    EXPECT_EQ(refused.outcome->kind, ParseOutcome::Kind::Rejected);
    EXPECT_EQ(refused.err, "");
  }
}

using test_support::read_file;

// Pins the complete help, spacing included, so any change to an option or its description needs a
// new golden file.
TEST(ParseRunSettings, HelpTextMatchesGolden) {
  const Captured got = parse({"--help"}, {});
  ASSERT_EQ(got.outcome->kind, ParseOutcome::Kind::HelpShown);
  // The path is formed by joining adjacent string literals, so PROJECT_SOURCE_DIR must be defined
  // as a quoted literal.
  EXPECT_EQ(got.out, read_file(PROJECT_SOURCE_DIR "/runner/model/tests/golden/help.txt"));
}

// Spells out three layouts of a row, so that a failure here says more than a mismatch with the
// whole golden text.
TEST(ParseRunSettings, HelpRowsOfTheKnownShapes) {
  const std::string help = parse({"-h"}, {}).out;
  // Descriptions begin at column 24. The -h row reaches column 14 and is padded by 10 spaces; the
  // -Z row reaches 23 and gets one. --include-ignored starts at 8 and ends at 25, so its
  // description moves to the next line.
  const std::string pad(24, ' ');
  for (const std::string& row : std::vector<std::string>{
           "\n        --include-ignored \n" + pad + "Run ignored and not ignored tests\n",
           std::string("\n    -h, --help          Display this message\n"),
           "\n    -Z unstable-options Enable nightly-only flags:\n" + pad +
               "unstable-options = Allow use of experimental features\n",
       }) {
    // The line break at the start of each row ties the match to the beginning of a line.
    EXPECT_NE(help.find(row), std::string::npos) << row;
  }
  // The old spelling is still accepted by the parser. The search does not hit --no-capture, whose
  // hyphen breaks the word.
  EXPECT_EQ(help.find("nocapture"), std::string::npos) << "the old spelling has no row";
  EXPECT_TRUE(help.ends_with("these tests.\n"));
}

// One option as a help row shows it: its names as written, and the hint of its value.
struct Advertised {
  // Kept in the order of the row, short name before long, which primary relies on when it takes
  // the last one.
  std::vector<std::string> names;  // "-h", "--help"
  std::string hint;                // empty for a flag

  // The name messages use: the long name when there is one, else the letter.
  std::string primary() const { return names.back().substr(names.back().starts_with("--") ? 2 : 1); }
};

// Reads the option rows back from the printed help. The text must hold the "Options:" heading, and
// its first run of three line breaks must come after the options, as that run marks their end.
std::vector<Advertised> advertised_options(const std::string& help) {
  const auto begin = help.find("Options:\n") + std::string("Options:\n").size();
  // substr takes a length, not an end position, hence the subtraction of begin.
  std::istringstream lines(help.substr(begin, help.find("\n\n\n") - begin));
  std::vector<Advertised> options;
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find_first_not_of(' ');
    // Names start left of column 24 and descriptions at it, so the first non-blank character tells
    // the two apart. A blank line has none and is skipped too.
    if (at == std::string::npos || at >= 24) {
      continue;  // a description row
    }
    Advertised option;
    // For the row "    -h, --help" followed by padding, at starts at 4 and takes "-h" up to 6,
    // skips the comma and space to 8, then takes "--help" up to 14. A space stands there, so the
    // loop ends.
    while (at < line.size() && line[at] == '-') {
      // The search stops at a comma or a space, whichever comes first. min covers a name that ends
      // the line, where nothing is found.
      const std::size_t end = std::min(line.find_first_of(", ", at), line.size());
      option.names.push_back(line.substr(at, end - at));
      at = line.compare(end, 2, ", ") == 0 ? end + 2 : end;
    }
    // One space after the names leads to the hint; padding is longer, or ends the line.
    if (at + 1 < line.size() && line[at] == ' ' && line[at + 1] != ' ') {
      // In "    -Z unstable-options Enable", at is 6, so the hint runs from 7 to the space at 23.
      // If the hint ends the line, find returns npos and substr clips the oversized length.
      option.hint = line.substr(at + 1, line.find(' ', at + 1) - (at + 1));
    }
    options.push_back(std::move(option));
  }
  return options;
}

// A value the hint admits: its first alternative, a number, or the hint itself.
std::string sample_value(const std::string& hint) {
  // A hint of the form a|b gives a.
  if (hint.find('|') != std::string::npos) return hint.substr(0, hint.find('|'));
  // These two must parse as numbers, and 1 also passes the check that refuses 0 threads.
  if (hint == "n_threads" || hint == "SEED") return "1";
  // For -Z the hint is itself the only accepted value.
  return hint;
}

// The value is passed as a separate argument, a form that works for one-letter and long names
// alike.
std::vector<std::string> written_alone(const std::string& name, const Advertised& option) {
  std::vector<std::string> args{name};
  if (!option.hint.empty()) args.push_back(sample_value(option.hint));
  return args;
}

// Links the help to the parser: a name shown in the help but unknown to the parser gives an
// "Unrecognized option" message instead of the expected one.
TEST(ParseRunSettings, EveryHelpRowIsReachedByEachOfItsNames) {
  const auto options = advertised_options(parse({"-h"}, {}).out);
  // Keeps the test from passing on an empty or badly cut list, for which the loop would check
  // nothing.
  ASSERT_GT(options.size(), 20U);
  std::set<std::string> seen;
  for (const auto& option : options) {
    ASSERT_FALSE(option.names.empty());
    for (const auto& name : option.names) {
      // insert reports false when the name is already in the set, which means an earlier row
      // showed it.
      EXPECT_TRUE(seen.insert(name).second) << name << " shows in two rows";
      // Given twice, the duplicate check names the row the spelling reached.
      std::vector<std::string> args = written_alone(name, option);
      // A copy is needed because a vector must not insert a range of its own elements; growing
      // could invalidate the iterators being read.
      const std::vector<std::string> once = args;
      args.insert(args.end(), once.begin(), once.end());
      if (option.primary() == "skip") {  // the one option that may repeat
        // The last element of once is the sample value, and it must arrive twice.
        check({args, {}, runs([&](RunSettings& s) { s.skip_patterns = {once.back(), once.back()}; })});
      } else {
        // No environment switch is needed, even for unstable options: duplicates are reported
        // before the gate, and before help too, so -h given twice is also rejected.
        check({args, {}, rejects("Option '" + option.primary() + "' given more than once")});
      }
    }
  }
}

// Takes each help row on its own, once with the gate open and once with it closed. Using the first
// name is enough, since the test above shows that every name reaches its row.
TEST(ParseRunSettings, EveryHelpRowAloneIsAcceptedWithUnstableOptionsAndOtherwiseRefusedOnlyByTheGate) {
  const auto options = advertised_options(parse({"-h"}, {}).out);
  ASSERT_GT(options.size(), 20U);
  for (const auto& option : options) {
    const std::vector<std::string> alone = written_alone(option.names.front(), option);
    SCOPED_TRACE(alone.front());
    const bool is_z = option.primary() == "Z";
    // with_z would give -Z a second time for its own row and cause a duplicate error.
    const Captured enabled = parse(is_z ? alone : with_z(alone), UNSTABLE);
    ASSERT_FALSE(enabled.panic) << *enabled.panic;
    // Compares with Rejected, not with Run, because the help row rightly ends in HelpShown.
    EXPECT_NE(enabled.outcome->kind, ParseOutcome::Kind::Rejected) << enabled.outcome->message;
    if (is_z) {
      continue;  // without the switch -Z refuses itself, as UnstableGate shows
    }
    const Captured disabled = parse(alone, {});
    ASSERT_FALSE(disabled.panic) << *disabled.panic;
    // Stable options are accepted here and need no further check. A refused one must carry the
    // gate's exact message, which says "flag" for an option without a hint and "option" for one
    // with a value.
    if (disabled.outcome->kind == ParseOutcome::Kind::Rejected) {
      EXPECT_EQ(disabled.outcome->message,
                refusal("\"" + option.primary() + "\" " + (option.hint.empty() ? "flag" : "option")));
    }
  }
}

// Runs fn with descriptor fd pointed at a temporary file; gives what was written there.
std::string written_to_descriptor(int fd, const std::function<void()>& fn) {
  const auto path = test_support::scratch_dir("cli_test") / "written";
  {
    // The inner block ends the redirect before the file is read back, and before later test output
    // could land in it.
    const testrun::platform::DescriptorRedirect redirect(fd, path.string());
    fn();
  }
  return read_file(path.string());
}

// Calls the parser without writers, which the tests through parse never do, so this covers the
// default ones.
TEST(ParseRunSettings, DefaultWritersUseTheStandardDescriptors) {
  EnvGuard guard;
  const std::vector<std::string> help_args{PROGRAM, "-h"};
  const std::vector<std::string> log_args{PROGRAM, "--logfile", "run.log"};
  std::optional<ParseOutcome> outcome;
  // Descriptor 1 is standard output and 2 is standard error. fn only stores the outcome; the
  // assertions wait until the redirect has ended, so their messages do not end up in the file.
  const std::string out = written_to_descriptor(1, [&] { outcome = testrun::model::parse_run_settings(help_args); });
  EXPECT_EQ(outcome->kind, ParseOutcome::Kind::HelpShown);
  // The same golden file serves the captured help, so both ways of writing must give identical
  // text.
  EXPECT_EQ(out, read_file(PROJECT_SOURCE_DIR "/runner/model/tests/golden/help.txt"));
  const std::string err = written_to_descriptor(2, [&] { outcome = testrun::model::parse_run_settings(log_args); });
  EXPECT_EQ(outcome->kind, ParseOutcome::Kind::Run);
  EXPECT_EQ(err, "warning: `--logfile` is deprecated");
}

// A failed write must be reported beside the outcome without changing its kind.
TEST(ParseRunSettings, WritesThatFailAreGivenBack) {
  EnvGuard guard;
  // Built from a portable error condition, so the comparison with std::errc below holds on every
  // platform.
  const testrun::platform::IoError full{std::make_error_code(std::errc::no_space_on_device), {}};
  const testrun::model::ParseWriters failing{
      [&](std::string_view) -> testrun::platform::IoStatus { return full; },
      [&](std::string_view) -> testrun::platform::IoStatus { return full; },
  };
  const std::vector<std::string> help{PROGRAM, "--help"};
  const ParseOutcome shown = testrun::model::parse_run_settings(help, failing);
  // The text could not be written, yet the kind is still HelpShown; only write_error tells the
  // caller.
  EXPECT_EQ(shown.kind, ParseOutcome::Kind::HelpShown);
  ASSERT_TRUE(shown.write_error.has_value());
  EXPECT_EQ(shown.write_error->code, std::errc::no_space_on_device);

  const std::vector<std::string> logfile{PROGRAM, "--logfile", "run.log"};
  const ParseOutcome warned = testrun::model::parse_run_settings(logfile, failing);
  EXPECT_EQ(warned.kind, ParseOutcome::Kind::Run);
  // The lost warning does not turn an accepted command line into a refusal.
  EXPECT_TRUE(warned.write_error.has_value());

  // A plain run writes nothing, so the failing writers are not used and no error may appear.
  const std::vector<std::string> plain{PROGRAM};
  EXPECT_FALSE(testrun::model::parse_run_settings(plain, failing).write_error.has_value());
}

}  // namespace
