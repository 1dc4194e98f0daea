// Arbitrary argument lists against the command-line parser: it must never crash and must
// always come to one of its three outcomes. The first input byte picks which TESTRUN_*
// switches are set (always to well-formed values, so no environment panic is expected);
// the rest is the argument list, split at NUL bytes, program name first.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/model/cli.hpp"
#include "testrun/platform/environment.hpp"

namespace {

void set_or_clear(const char* name, bool set, const char* value) {
  if (set) {
    testrun::platform::set_env_var(name, value);
  } else {
    testrun::platform::unset_env_var(name);
  }
}

void choose_environment(std::uint8_t bits) {
  set_or_clear("TESTRUN_UNSTABLE", (bits & 0x01U) != 0, "");
  set_or_clear("TESTRUN_NOCAPTURE", (bits & 0x02U) != 0, (bits & 0x04U) != 0 ? "0" : "1");
  set_or_clear("TESTRUN_SHUFFLE", (bits & 0x08U) != 0, "1");
  set_or_clear("TESTRUN_SHUFFLE_SEED", (bits & 0x10U) != 0, "+0042");
  set_or_clear("TESTRUN_TIME_UNIT", (bits & 0x20U) != 0, "10,20");
  set_or_clear("TESTRUN_TIME_INTEGRATION", (bits & 0x40U) != 0, "7,7");
  set_or_clear("TESTRUN_TIME_DOCTEST", (bits & 0x80U) != 0, "0,18446744073709551615");
}

[[noreturn]] void fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  choose_environment(data[0]);
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = std::min(rest.find('\0', start), rest.size());
    args.emplace_back(rest.substr(start, end - start));
    start = end + 1;
  }
  if (rest.empty()) {
    args.clear();  // also try an empty argument list
  }

  std::string out;
  std::string err;
  const testrun::model::ParseWriters writers{
      [&](std::string_view text) -> testrun::platform::IoStatus {
        out += text;
        return std::nullopt;
      },
      [&](std::string_view text) -> testrun::platform::IoStatus {
        err += text;
        return std::nullopt;
      },
  };
  const testrun::model::ParseOutcome outcome = testrun::model::parse_run_settings(args, writers);
  switch (outcome.kind) {
    case testrun::model::ParseOutcome::Kind::Run:
      if (!out.empty() || (outcome.settings.test_threads && *outcome.settings.test_threads == 0)) {
        fail();
      }
      if (const auto& limits = outcome.settings.time_limits;
          limits &&
          (limits->unit.warn_time > limits->unit.critical_time || limits->documentation.critical_time.count() < 0)) {
        fail();
      }
      if (outcome.settings.log_file.has_value() != !err.empty()) {
        fail();
      }
      break;
    case testrun::model::ParseOutcome::Kind::HelpShown:
      if (!out.starts_with("Usage: ") || !err.empty()) {
        fail();
      }
      break;
    case testrun::model::ParseOutcome::Kind::Rejected:
      if (outcome.message.empty() || !out.empty() || !err.empty()) {
        fail();
      }
      break;
    default:
      fail();
  }
  return 0;
}
