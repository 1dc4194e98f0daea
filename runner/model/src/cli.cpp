#include "testrun/model/cli.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "option_table.hpp"
#include "testrun/model/internal/help.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::model {

namespace {

using options::Id;
using options::TABLE;

// What the scan found: every occurrence of every option with its value (empty for flags),
// and the free arguments in order.
struct ScanResult {
  std::array<std::vector<std::string>, Id::Count> values;
  std::vector<std::string> free;

  bool present(Id id) const { return !values[id].empty(); }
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
                                       std::span<const std::string> args, std::size_t& next, ScanResult& scan) {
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

// The first option in table order that occurred more than once without being repeatable.
std::optional<std::string> repeated_option(const ScanResult& scan) {
  for (std::size_t i = 0; i < TABLE.size(); ++i) {
    if (TABLE[i].kind != options::Kind::RepeatedValue && scan.values[i].size() > 1) {
      return "Option " + quoted(TABLE[i].primary_name()) + " given more than once";
    }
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
  return repeated_option(scan);
}

// Refuses an unstable option given without unstable options enabled.
options::Refusal gate(const options::OptionRow& row, options::Found found, const options::Derivation& d) {
  if (!row.unstable || d.unstable || !options::occurred(found)) {
    return std::nullopt;
  }
  return options::nightly_only(row.long_name, row.takes_value() ? "option" : "flag");
}

// One warning per deprecated option given, without a line break. Gives the first failed write.
platform::IoStatus warn_deprecated(const ScanResult& scan, const ParseWriters& writers) {
  platform::IoStatus failed;
  for (std::size_t i = 0; i < TABLE.size(); ++i) {
    if (TABLE[i].deprecated && !scan.values[i].empty() && writers.err) {
      auto status = writers.err("warning: `--" + std::string(TABLE[i].long_name) + "` is deprecated");
      if (status && !failed) failed = std::move(status);
    }
  }
  return failed;
}

// Settings from a scan without help: each row gated and derived in turn; the first refusal
// gives Rejected, and only an accepted line gets the deprecation warnings.
ParseOutcome derive_settings(const ScanResult& scan, const ParseWriters& writers, CliDialect dialect) {
  options::Derivation derivation;
  // A project's own executable has no gate to open.
  derivation.unstable = dialect == CliDialect::Framework;
  // There, the JUnit document is the one CI servers read.
  if (dialect == CliDialect::Framework) derivation.settings.junit_form = JunitForm::Ci;
  derivation.settings.filters = scan.free;
  for (const Id id : options::DERIVATION_ORDER) {
    const auto& row = TABLE[id];
    auto refusal = gate(row, scan.values[id], derivation);
    if (!refusal) {
      refusal = row.derive(scan.values[id], derivation);
    }
    if (refusal) {
      return ParseOutcome::rejected(std::move(*refusal));
    }
  }
  platform::IoStatus warning = warn_deprecated(scan, writers);
  ParseOutcome outcome = ParseOutcome::run(std::move(derivation.settings));
  outcome.write_error = std::move(warning);
  return outcome;
}

}  // namespace

ParseOutcome parse_run_settings(std::span<const std::string> args, const ParseWriters& writers, CliDialect dialect) {
  ScanResult scan;
  if (auto failure = scan_arguments(args, scan)) {
    return ParseOutcome::rejected(std::move(*failure));
  }
  if (scan.present(Id::Help)) {
    ParseOutcome outcome = ParseOutcome::help_shown();
    if (writers.out) {
      outcome.write_error =
          writers.out(help_text(args.empty() ? std::string_view("...") : std::string_view(args.front()), dialect));
    }
    return outcome;
  }
  return derive_settings(scan, writers, dialect);
}

ParseOutcome parse_run_settings(std::span<const std::string> args, CliDialect dialect) {
  const ParseWriters standard{
      [](std::string_view text) { return platform::write_all(platform::standard_output, text); },
      [](std::string_view text) { return platform::write_all(platform::standard_error, text); },
  };
  return parse_run_settings(args, standard, dialect);
}

}  // namespace testrun::model
