#include "model/cli.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "option_table.hpp"
#include "platform/environment.hpp"
#include "platform/standard_streams.hpp"
#include "model/internal/help.hpp"
#include "model/numbers.hpp"

namespace runner {

namespace {

using options::Id;
using options::TABLE;

// What the scan found: every occurrence of every option with its value (empty for flags),
// and the free arguments in order.
struct ScanResult {
  std::array<std::vector<std::string>, Id::Count> values;
  std::vector<std::string> free;

  bool present(Id id) const { return !values[id].empty(); }
  const std::string& value(Id id) const { return values[id].front(); }
};

// Exact, case-sensitive: primary names first, then the letters of options that also have a
// long name.
std::optional<Id> find_option(std::string_view name) {
  for (std::size_t i = 0; i < TABLE.size(); ++i) {
    if (TABLE[i].primary_name() == name) {
      return static_cast<Id>(i);
    }
  }
  for (std::size_t i = 0; i < TABLE.size(); ++i) {
    if (!TABLE[i].long_name.empty() && !TABLE[i].short_name.empty() && TABLE[i].short_name == name) {
      return static_cast<Id>(i);
    }
  }
  return std::nullopt;
}

// Length in bytes of the UTF-8 character starting text; a stray byte counts as one.
std::size_t char_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  std::size_t length = 1;
  if (lead >= 0xF0U) {
    length = 4;
  } else if (lead >= 0xE0U) {
    length = 3;
  } else if (lead >= 0xC0U) {
    length = 2;
  }
  return length <= text.size() ? length : 1;
}

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// Records one occurrence of the option named as written. attached is the value written in
// the same argument; when the option needs a value and has none, the next argument is taken.
// Gives the failure message, if any.
std::optional<std::string> take_option(std::string_view name, std::optional<std::string_view> attached,
                                       std::span<const std::string> args, std::size_t& next,
                                       ScanResult& scan) {
  const auto id = find_option(name);
  if (!id) {
    return "Unrecognized option: " + quoted(name);
  }
  if (!TABLE[*id].takes_value()) {
    if (attached) {
      return "Option " + quoted(name) + " does not take an argument";
    }
    scan.values[*id].emplace_back();
    return std::nullopt;
  }
  if (attached) {
    scan.values[*id].emplace_back(*attached);
  } else if (next < args.size()) {
    scan.values[*id].push_back(args[next++]);
  } else {
    return "Argument to option " + quoted(name) + " missing";
  }
  return std::nullopt;
}

// Scans the arguments after the program name. Gives the first failure's message, if any.
std::optional<std::string> scan_arguments(std::span<const std::string> args, ScanResult& scan) {
  std::size_t next = 1;
  while (next < args.size()) {
    const std::string_view arg = args[next++];
    if (arg == "--") {
      for (; next < args.size(); ++next) {
        scan.free.push_back(args[next]);
      }
      break;
    }
    if (arg.size() < 2 || arg.front() != '-') {
      scan.free.emplace_back(arg);
      continue;
    }
    if (arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      const auto equals = body.find('=');
      std::optional<std::string_view> attached;
      if (equals != std::string_view::npos) {
        attached = body.substr(equals + 1);
      }
      if (auto failure = take_option(body.substr(0, equals), attached, args, next, scan)) {
        return failure;
      }
      continue;
    }
    // A cluster of letters; a letter that needs a value takes the rest of the cluster.
    std::string_view cluster = arg.substr(1);
    while (!cluster.empty()) {
      const std::string_view letter = cluster.substr(0, char_length(cluster));
      cluster.remove_prefix(letter.size());
      const auto id = find_option(letter);
      std::optional<std::string_view> attached;
      if (id && TABLE[*id].takes_value() && !cluster.empty()) {
        attached = cluster;
        cluster = {};
      }
      if (auto failure = take_option(letter, attached, args, next, scan)) {
        return failure;
      }
    }
  }
  for (std::size_t i = 0; i < TABLE.size(); ++i) {
    if (i != Id::Skip && scan.values[i].size() > 1) {
      return "Option " + quoted(TABLE[i].primary_name()) + " given more than once";
    }
  }
  return std::nullopt;
}

std::string refusal(std::string_view name, std::string_view kind) {
  return "The \"" + std::string(name) + "\" " + std::string(kind) +
         " is only accepted on the nightly compiler with -Z unstable-options";
}

// Settings from a scan without help; the first failing step gives Rejected.
ParseOutcome derive_settings(const ScanResult& scan, const ParseWriters& writers) {
  RunSettings settings;

  bool unstable = false;
  if (scan.present(Id::Unstable)) {
    if (!platform::env_var("TESTRUN_UNSTABLE")) {
      return ParseOutcome::rejected("the option `Z` is only accepted on the nightly compiler");
    }
    if (scan.value(Id::Unstable) != "unstable-options") {
      return ParseOutcome::rejected("Unrecognized option to `Z`");
    }
    unstable = true;
  }

  if (!unstable) {
    for (const Id id : {Id::ForceRunInProcess, Id::ExcludeShouldPanic, Id::FailFast, Id::ReportTime,
                        Id::EnsureTime}) {
      if (scan.present(id)) {
        return ParseOutcome::rejected(refusal(TABLE[id].long_name, "flag"));
      }
    }
  }
  settings.force_run_in_process = scan.present(Id::ForceRunInProcess);
  settings.exclude_should_panic = scan.present(Id::ExcludeShouldPanic);
  settings.fail_fast = scan.present(Id::FailFast);

  if (scan.present(Id::ReportTime) || scan.present(Id::EnsureTime)) {
    settings.time_limits = time_limits_from_env(scan.present(Id::EnsureTime));
  }

  if (!unstable) {
    if (scan.present(Id::Shuffle)) {
      return ParseOutcome::rejected(refusal("shuffle", "flag"));
    }
  } else {
    settings.shuffle = scan.present(Id::Shuffle) || env_switch_on("TESTRUN_SHUFFLE");
  }

  if (!unstable) {
    if (scan.present(Id::ShuffleSeed)) {
      return ParseOutcome::rejected(refusal("shuffle-seed", "option"));
    }
  } else if (scan.present(Id::ShuffleSeed)) {
    const auto seed = parse_unsigned(scan.value(Id::ShuffleSeed));
    if (!seed) {
      return ParseOutcome::rejected("argument for --shuffle-seed must be a number (error: " +
                                    std::string(number_error_reason(seed.error())) + ")");
    }
    settings.shuffle_seed = *seed;
  } else {
    settings.shuffle_seed = shuffle_seed_from_env();
  }

  settings.exact = scan.present(Id::Exact);
  settings.list = scan.present(Id::List);
  settings.skip_patterns = scan.values[Id::Skip];
  settings.run_benchmarks = scan.present(Id::Bench);
  settings.run_tests = !scan.present(Id::Bench) || scan.present(Id::Test);

  if (scan.present(Id::Logfile)) {
    settings.log_file = std::filesystem::path(scan.value(Id::Logfile));
  }

  if (scan.present(Id::IncludeIgnored) && scan.present(Id::Ignored)) {
    return ParseOutcome::rejected("the options --include-ignored and --ignored are mutually exclusive");
  }
  if (scan.present(Id::IncludeIgnored)) {
    settings.ignored_mode = IgnoredMode::Include;
  } else if (scan.present(Id::Ignored)) {
    settings.ignored_mode = IgnoredMode::Only;
  }

  settings.filters = scan.free;

  settings.no_capture = scan.present(Id::NoCapture) || scan.present(Id::NoCaptureAlias) ||
                        env_switch_on("TESTRUN_NOCAPTURE");

  if (scan.present(Id::TestThreads)) {
    const auto threads = parse_unsigned(scan.value(Id::TestThreads), std::numeric_limits<std::size_t>::max());
    if (!threads) {
      return ParseOutcome::rejected("argument for --test-threads must be a number > 0 (error: " +
                                    std::string(number_error_reason(threads.error())) + ")");
    }
    if (*threads == 0) {
      return ParseOutcome::rejected("argument for --test-threads must not be 0");
    }
    settings.test_threads = static_cast<std::size_t>(*threads);
  }

  if (scan.present(Id::Color)) {
    const std::string& color = scan.value(Id::Color);
    if (color == "auto") {
      settings.color = ColorChoice::Auto;
    } else if (color == "always") {
      settings.color = ColorChoice::Always;
    } else if (color == "never") {
      settings.color = ColorChoice::Never;
    } else {
      return ParseOutcome::rejected("argument for --color must be auto, always, or never (was " + color + ")");
    }
  }

  if (scan.present(Id::Format)) {
    const std::string& format = scan.value(Id::Format);
    if (format == "pretty") {
      settings.format = ReportFormat::Pretty;
    } else if (format == "terse") {
      settings.format = ReportFormat::Terse;
    } else if (format == "json" || format == "junit") {
      if (!unstable) {
        return ParseOutcome::rejected(refusal(format, "format"));
      }
      settings.format = format == "json" ? ReportFormat::Json : ReportFormat::Junit;
    } else {
      return ParseOutcome::rejected("argument for --format must be pretty, terse, json or junit (was " + format +
                                    ")");
    }
  } else if (scan.present(Id::Quiet)) {
    settings.format = ReportFormat::Terse;
  }

  settings.show_output = scan.present(Id::ShowOutput);

  if (settings.log_file && writers.err) {
    writers.err("warning: `--logfile` is deprecated");
  }
  return ParseOutcome::run(std::move(settings));
}

}  // namespace

ParseOutcome parse_run_settings(std::span<const std::string> args, const ParseWriters& writers) {
  ScanResult scan;
  if (auto failure = scan_arguments(args, scan)) {
    return ParseOutcome::rejected(std::move(*failure));
  }
  if (scan.present(Id::Help)) {
    if (writers.out) {
      writers.out(help_text(args.empty() ? std::string_view("...") : std::string_view(args.front())));
    }
    return ParseOutcome::help_shown();
  }
  return derive_settings(scan, writers);
}

ParseOutcome parse_run_settings(std::span<const std::string> args) {
  // Failed writes are ignored: the help has nowhere else to go, and the warning is advisory.
  const ParseWriters standard{
      [](std::string_view text) { (void)platform::write_all(1, text); },
      [](std::string_view text) { (void)platform::write_all(2, text); },
  };
  return parse_run_settings(args, standard);
}

}  // namespace runner
