#pragma once
// The runner's command-line options, in the order of the help rows and the duplicate check.
// Shared by the parser and the help text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace runner::options {

enum class Arity : std::uint8_t { Flag, Value, RepeatedValue };

struct OptionDef {
  std::string_view long_name;    // empty for a short-only option
  std::string_view short_name;   // one letter, or empty
  Arity arity = Arity::Flag;
  std::string_view hint;         // value hint shown in the help head
  std::string_view description;  // help text; line breaks are kept, indentation is not
  bool in_help = true;

  // The name an option is known by in messages: its long name, else its letter.
  constexpr std::string_view primary_name() const { return long_name.empty() ? short_name : long_name; }
  constexpr bool takes_value() const { return arity != Arity::Flag; }
};

// Indices into TABLE.
enum Id : std::size_t {
  IncludeIgnored,
  Ignored,
  ForceRunInProcess,
  ExcludeShouldPanic,
  Test,
  Bench,
  List,
  FailFast,
  Help,
  Logfile,
  NoCapture,
  TestThreads,
  Skip,
  Quiet,
  Exact,
  Color,
  Format,
  ShowOutput,
  Unstable,
  ReportTime,
  EnsureTime,
  Shuffle,
  ShuffleSeed,
  NoCaptureAlias,
  Count,
};

inline constexpr std::array<OptionDef, Count> TABLE{{
    {"include-ignored", "", Arity::Flag, "", "Run ignored and not ignored tests"},
    {"ignored", "", Arity::Flag, "", "Run only ignored tests"},
    {"force-run-in-process", "", Arity::Flag, "", "Forces tests to run in-process when panic=abort"},
    {"exclude-should-panic", "", Arity::Flag, "", "Excludes tests marked as should_panic"},
    {"test", "", Arity::Flag, "", "Run tests and not benchmarks"},
    {"bench", "", Arity::Flag, "", "Run benchmarks instead of tests"},
    {"list", "", Arity::Flag, "", "List all tests and benchmarks"},
    {"fail-fast", "", Arity::Flag, "", "Don't start new tests after the first failure"},
    {"help", "h", Arity::Flag, "", "Display this message"},
    {"logfile", "", Arity::Value, "PATH", "Write logs to the specified file (deprecated)"},
    {"no-capture", "", Arity::Flag, "",
     "don't capture stdout/stderr of each task, allow printing directly"},
    {"test-threads", "", Arity::Value, "n_threads", "Number of threads used for running tests in parallel"},
    {"skip", "", Arity::RepeatedValue, "FILTER",
     "Skip tests whose names contain FILTER (this flag can be used multiple times)"},
    {"quiet", "q", Arity::Flag, "",
     "Display one character per test instead of one line. Alias to --format=terse"},
    {"exact", "", Arity::Flag, "", "Exactly match filters rather than by substring"},
    {"color", "", Arity::Value, "auto|always|never",
     "Configure coloring of output:\n"
     "    auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "    always = always colorize output;\n"
     "    never  = never colorize output;\n"},
    {"format", "", Arity::Value, "pretty|terse|json|junit",
     "Configure formatting of output:\n"
     "    pretty = Print verbose output;\n"
     "    terse  = Display one character per test;\n"
     "    json   = Output a json document;\n"
     "    junit  = Output a JUnit document\n"},
    {"show-output", "", Arity::Flag, "", "Show captured stdout of successful tests"},
    {"", "Z", Arity::Value, "unstable-options",
     "Enable nightly-only flags:\n"
     "    unstable-options = Allow use of experimental features"},
    {"report-time", "", Arity::Flag, "",
     "Show execution time of each test.\n"
     "\n"
     "    Threshold values for colorized output can be configured via\n"
     "    `TESTRUN_TIME_UNIT`, `TESTRUN_TIME_INTEGRATION` and\n"
     "    `TESTRUN_TIME_DOCTEST` environment variables.\n"
     "\n"
     "    Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
     "    Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
     "    is 0.5 seconds, and the critical time is 2 seconds.\n"
     "\n"
     "    Not available for --format=terse"},
    {"ensure-time", "", Arity::Flag, "",
     "Treat excess of the test execution time limit as error.\n"
     "\n"
     "    Threshold values for this option can be configured via\n"
     "    `TESTRUN_TIME_UNIT`, `TESTRUN_TIME_INTEGRATION` and\n"
     "    `TESTRUN_TIME_DOCTEST` environment variables.\n"
     "\n"
     "    Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
     "\n"
     "    `CRITICAL_TIME` here means the limit that should not be exceeded by test."},
    {"shuffle", "", Arity::Flag, "", "Run tests in random order"},
    {"shuffle-seed", "", Arity::Value, "SEED",
     "Run tests in random order; seed the random number generator with SEED"},
    // Older spelling of --no-capture: accepted, but not advertised.
    {"nocapture", "", Arity::Flag, "", "", false},
}};

}  // namespace runner::options
