#pragma once
// The runner's command-line options, one row each: how the option is written, how the help
// text shows it, whether it needs unstable options, and how its occurrences become settings.
// The scan, the duplicate check, the unstable gate, the derivation and the help read these rows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "testrun/model/environment.hpp"
#include "testrun/model/numbers.hpp"
#include "testrun/model/settings.hpp"

namespace testrun::model::options {

enum class Kind : std::uint8_t { Flag, Value, RepeatedValue };

// What the rows derived so far have settled.
struct Derivation {
  RunSettings settings;
  bool unstable = false;  // an accepted -Z unstable-options
};

// Every occurrence of one option in argument order; a flag's occurrences are empty texts.
using Found = std::span<const std::string>;
// The message that refuses the command line, if any.
using Refusal = std::optional<std::string>;
// Reads one option's occurrences into the settings, or refuses them.
using Derive = Refusal (*)(Found found, Derivation& d);

struct OptionRow {
  std::string_view long_name{};   // empty for a short-only option
  std::string_view short_name{};  // one letter, or empty
  Kind kind = Kind::Flag;
  std::string_view hint{};         // value hint shown in the help head
  bool unstable = false;           // refused unless unstable options are enabled
  bool in_help = true;             // has a help row
  bool deprecated = false;         // warned about when the command line is accepted
  std::string_view description{};  // help text; line breaks are kept, indentation is not
  // The help text in a project's own executable, where it differs; `in_help` there too.
  std::string_view framework_description{};
  bool in_framework_help = true;  // has a help row in a project's own executable
  Derive derive = nullptr;        // parses the value, refuses it or writes its setting

  // The name an option is known by in messages: its long name, else its letter.
  constexpr std::string_view primary_name() const { return long_name.empty() ? short_name : long_name; }
  constexpr bool takes_value() const { return kind != Kind::Flag; }
};

inline bool occurred(Found found) { return !found.empty(); }

inline std::string nightly_only(std::string_view name, std::string_view what) {
  return "The \"" + std::string(name) + "\" " + std::string(what) +
         " is only accepted on the nightly compiler with -Z unstable-options";
}

// How each option becomes settings, in table order. A function that shares its setting with
// another row relies on the derivation order below.

inline Refusal set_include_ignored(Found found, Derivation& d) {
  if (occurred(found)) {
    d.settings.ignored_mode = IgnoredMode::Include;
  }
  return std::nullopt;
}

// Derived after --include-ignored, so an Include mode here means both were given.
inline Refusal set_ignored(Found found, Derivation& d) {
  if (!occurred(found)) {
    return std::nullopt;
  }
  if (d.settings.ignored_mode == IgnoredMode::Include) {
    return "the options --include-ignored and --ignored are mutually exclusive";
  }
  d.settings.ignored_mode = IgnoredMode::Only;
  return std::nullopt;
}

inline Refusal set_force_run_in_process(Found found, Derivation& d) {
  d.settings.force_run_in_process = occurred(found);
  return std::nullopt;
}

inline Refusal set_exclude_should_panic(Found found, Derivation& d) {
  d.settings.exclude_should_panic = occurred(found);
  return std::nullopt;
}

// Derived after --bench: keeps the tests that --bench would replace.
inline Refusal set_test(Found found, Derivation& d) {
  if (occurred(found)) {
    d.settings.run_tests = true;
  }
  return std::nullopt;
}

inline Refusal set_bench(Found found, Derivation& d) {
  if (occurred(found)) {
    d.settings.run_benchmarks = true;
    d.settings.run_tests = false;
  }
  return std::nullopt;
}

inline Refusal set_list(Found found, Derivation& d) {
  d.settings.list = occurred(found);
  return std::nullopt;
}

inline Refusal set_fail_fast(Found found, Derivation& d) {
  d.settings.fail_fast = occurred(found);
  return std::nullopt;
}

// Help is shown before anything is derived.
inline Refusal nothing_to_derive(Found /*found*/, Derivation& /*d*/) { return std::nullopt; }

// Taken as written: the file is created only by a listing or a run.
inline Refusal set_log_file(Found found, Derivation& d) {
  if (occurred(found)) {
    d.settings.log_file = std::filesystem::path(found.front());
  }
  return std::nullopt;
}

// Derived after the --nocapture alias, so the environment counts only when neither occurred.
inline Refusal set_no_capture(Found found, Derivation& d) {
  d.settings.no_capture = d.settings.no_capture || occurred(found) || env_switch_on("TESTRUN_NOCAPTURE");
  return std::nullopt;
}

inline Refusal set_test_threads(Found found, Derivation& d) {
  if (!occurred(found)) {
    return std::nullopt;
  }
  const auto threads = parse_unsigned(found.front(), std::numeric_limits<std::size_t>::max());
  if (!threads) {
    return "argument for --test-threads must be a number > 0 (error: " +
           std::string(number_error_reason(threads.error())) + ")";
  }
  if (*threads == 0) {
    return "argument for --test-threads must not be 0";
  }
  d.settings.test_threads = static_cast<std::size_t>(*threads);
  return std::nullopt;
}

inline Refusal add_skip_patterns(Found found, Derivation& d) {
  d.settings.skip_patterns.assign(found.begin(), found.end());
  return std::nullopt;
}

// Derived before --format, which wins over it.
inline Refusal set_quiet(Found found, Derivation& d) {
  if (occurred(found)) {
    d.settings.format = ReportFormat::Terse;
  }
  return std::nullopt;
}

inline Refusal set_exact(Found found, Derivation& d) {
  d.settings.exact = occurred(found);
  return std::nullopt;
}

inline Refusal set_color(Found found, Derivation& d) {
  if (!occurred(found)) {
    return std::nullopt;
  }
  const std::string& value = found.front();
  if (value == "auto") {
    d.settings.color = ColorChoice::Auto;
  } else if (value == "always") {
    d.settings.color = ColorChoice::Always;
  } else if (value == "never") {
    d.settings.color = ColorChoice::Never;
  } else {
    return "argument for --color must be auto, always, or never (was " + value + ")";
  }
  return std::nullopt;
}

// The machine-readable formats are unstable: their refusal depends on the value, so it is made
// here rather than by the gate.
inline Refusal set_format(Found found, Derivation& d) {
  if (!occurred(found)) {
    return std::nullopt;
  }
  const std::string& value = found.front();
  if (value == "pretty") {
    d.settings.format = ReportFormat::Pretty;
  } else if (value == "terse") {
    d.settings.format = ReportFormat::Terse;
  } else if (value == "json" || value == "junit") {
    if (!d.unstable) {
      return nightly_only(value, "format");
    }
    d.settings.format = value == "json" ? ReportFormat::Json : ReportFormat::Junit;
  } else {
    return "argument for --format must be pretty, terse, json or junit (was " + value + ")";
  }
  return std::nullopt;
}

inline Refusal set_show_output(Found found, Derivation& d) {
  d.settings.show_output = occurred(found);
  return std::nullopt;
}

// The switch alone enables nothing; -Z with its one known value does, and only with the switch.
inline Refusal enable_unstable_options(Found found, Derivation& d) {
  if (!occurred(found)) {
    return std::nullopt;
  }
  // Open already (a project's own executable): -Z unstable-options is accepted and changes nothing.
  if (!d.unstable && !unstable_options_allowed()) {
    return "the option `Z` is only accepted on the nightly compiler";
  }
  if (found.front() != "unstable-options") {
    return "Unrecognized option to `Z`";
  }
  d.unstable = true;
  return std::nullopt;
}

// --report-time and --ensure-time share one set of thresholds, read from the environment once.
inline Refusal set_report_time(Found found, Derivation& d) {
  if (occurred(found) && !d.settings.time_limits) {
    d.settings.time_limits = time_limits_from_env(false);
  }
  return std::nullopt;
}

inline Refusal set_ensure_time(Found found, Derivation& d) {
  if (!occurred(found)) {
    return std::nullopt;
  }
  if (d.settings.time_limits) {
    d.settings.time_limits->fail_on_excess = true;
  } else {
    d.settings.time_limits = time_limits_from_env(true);
  }
  return std::nullopt;
}

// The gate has refused an occurrence without unstable options; the variable is not read then.
inline Refusal set_shuffle(Found found, Derivation& d) {
  if (d.unstable) {
    d.settings.shuffle = occurred(found) || env_switch_on("TESTRUN_SHUFFLE");
  }
  return std::nullopt;
}

inline Refusal set_shuffle_seed(Found found, Derivation& d) {
  if (!d.unstable) {
    return std::nullopt;
  }
  if (!occurred(found)) {
    d.settings.shuffle_seed = shuffle_seed_from_env();
    return std::nullopt;
  }
  const auto seed = parse_unsigned(found.front());
  if (!seed) {
    return "argument for --shuffle-seed must be a number (error: " + std::string(number_error_reason(seed.error())) +
           ")";
  }
  d.settings.shuffle_seed = *seed;
  return std::nullopt;
}

inline Refusal set_no_capture_alias(Found found, Derivation& d) {
  if (occurred(found)) {
    d.settings.no_capture = true;
  }
  return std::nullopt;
}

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

// In the order of the help rows and of the duplicate check.
inline constexpr std::array<OptionRow, Count> TABLE{{
    {.long_name = "include-ignored", .description = "Run ignored and not ignored tests", .derive = set_include_ignored},
    {.long_name = "ignored", .description = "Run only ignored tests", .derive = set_ignored},
    {.long_name = "force-run-in-process",
     .unstable = true,
     .description = "Forces tests to run in-process when panic=abort",
     .framework_description = "Accepted for compatibility: tests always run in this process",
     .derive = set_force_run_in_process},
    {.long_name = "exclude-should-panic",
     .unstable = true,
     .description = "Excludes tests marked as should_panic",
     .framework_description = "Excludes tests marked testrun::should_panic",
     .derive = set_exclude_should_panic},
    {.long_name = "test", .description = "Run tests and not benchmarks", .derive = set_test},
    {.long_name = "bench", .description = "Run benchmarks instead of tests", .derive = set_bench},
    {.long_name = "list", .description = "List all tests and benchmarks", .derive = set_list},
    {.long_name = "fail-fast",
     .unstable = true,
     .description = "Don't start new tests after the first failure",
     .derive = set_fail_fast},
    {.long_name = "help", .short_name = "h", .description = "Display this message", .derive = nothing_to_derive},
    {.long_name = "logfile",
     .kind = Kind::Value,
     .hint = "PATH",
     .deprecated = true,
     .description = "Write logs to the specified file (deprecated)",
     .derive = set_log_file},
    {.long_name = "no-capture",
     .description = "don't capture stdout/stderr of each task, allow printing directly",
     .derive = set_no_capture},
    {.long_name = "test-threads",
     .kind = Kind::Value,
     .hint = "n_threads",
     .description = "Number of threads used for running tests in parallel",
     .derive = set_test_threads},
    {.long_name = "skip",
     .kind = Kind::RepeatedValue,
     .hint = "FILTER",
     .description = "Skip tests whose names contain FILTER (this flag can be used multiple times)",
     .derive = add_skip_patterns},
    {.long_name = "quiet",
     .short_name = "q",
     .description = "Display one character per test instead of one line. Alias to --format=terse",
     .derive = set_quiet},
    {.long_name = "exact", .description = "Exactly match filters rather than by substring", .derive = set_exact},
    {.long_name = "color",
     .kind = Kind::Value,
     .hint = "auto|always|never",
     .description = "Configure coloring of output:\n"
                    "    auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
                    "    always = always colorize output;\n"
                    "    never  = never colorize output;\n",
     .derive = set_color},
    {.long_name = "format",
     .kind = Kind::Value,
     .hint = "pretty|terse|json|junit",
     .description = "Configure formatting of output:\n"
                    "    pretty = Print verbose output;\n"
                    "    terse  = Display one character per test;\n"
                    "    json   = Output a json document;\n"
                    "    junit  = Output a JUnit document\n",
     .framework_description = "Configure formatting of output:\n"
                              "    pretty = Print verbose output;\n"
                              "    terse  = Display one character per test;\n"
                              "    json   = One JSON object per line for each event;\n"
                              "    junit  = Output a JUnit document (see XML_OUTPUT_FILE below)\n",
     .derive = set_format},
    {.long_name = "show-output", .description = "Show captured stdout of successful tests", .derive = set_show_output},
    {.short_name = "Z",
     .kind = Kind::Value,
     .hint = "unstable-options",
     .description = "Enable nightly-only flags:\n"
                    "    unstable-options = Allow use of experimental features",
     .in_framework_help = false,
     .derive = enable_unstable_options},
    {.long_name = "report-time",
     .unstable = true,
     .description = "Show execution time of each test.\n"
                    "\n"
                    "    Threshold values for colorized output can be configured via\n"
                    "    `TESTRUN_TIME_UNIT`, `TESTRUN_TIME_INTEGRATION` and\n"
                    "    `TESTRUN_TIME_DOCTEST` environment variables.\n"
                    "\n"
                    "    Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
                    "    Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
                    "    is 0.5 seconds, and the critical time is 2 seconds.\n"
                    "\n"
                    "    Not available for --format=terse",
     .derive = set_report_time},
    {.long_name = "ensure-time",
     .unstable = true,
     .description = "Treat excess of the test execution time limit as error.\n"
                    "\n"
                    "    Threshold values for this option can be configured via\n"
                    "    `TESTRUN_TIME_UNIT`, `TESTRUN_TIME_INTEGRATION` and\n"
                    "    `TESTRUN_TIME_DOCTEST` environment variables.\n"
                    "\n"
                    "    Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
                    "\n"
                    "    `CRITICAL_TIME` here means the limit that should not be exceeded by test.",
     .derive = set_ensure_time},
    {.long_name = "shuffle", .unstable = true, .description = "Run tests in random order", .derive = set_shuffle},
    {.long_name = "shuffle-seed",
     .kind = Kind::Value,
     .hint = "SEED",
     .unstable = true,
     .description = "Run tests in random order; seed the random number generator with SEED",
     .derive = set_shuffle_seed},
    // Older spelling of --no-capture: accepted, but not advertised.
    {.long_name = "nocapture", .in_help = false, .derive = set_no_capture_alias},
}};

// The order in which rows are gated and derived, which decides the failure that is reported
// and whether a malformed variable panics before or after it. -Z comes first because it opens
// the gate; the unstable rows follow in table order, the order their refusals are tested in,
// ahead of every other step that can fail. Where two rows write one setting, the later one
// finishes it.
inline constexpr std::array<Id, Count> DERIVATION_ORDER{
    Unstable,
    ForceRunInProcess,
    ExcludeShouldPanic,
    FailFast,
    ReportTime,
    EnsureTime,
    Shuffle,
    ShuffleSeed,
    Exact,
    List,
    Skip,
    Bench,
    Test,
    Logfile,
    IncludeIgnored,
    Ignored,
    NoCaptureAlias,
    NoCapture,
    TestThreads,
    Color,
    Quiet,
    Format,
    ShowOutput,
    Help,
};

// Every row is derived exactly once. (A row without its derive function cannot be caught
// here: comparing function pointers is no constant expression in sanitized builds; the
// first parse would call it.)
constexpr bool derives_every_row_once() {
  std::array<int, Count> seen{};
  for (const Id id : DERIVATION_ORDER) {
    ++seen[id];
  }
  for (std::size_t i = 0; i < Count; ++i) {
    if (seen[i] != 1) {
      return false;
    }
  }
  return true;
}
static_assert(derives_every_row_once());

}  // namespace testrun::model::options
