#pragma once
// The pieces both console sinks write the same way: plain and coloured pieces (each
// flushed), the run header, the name prefix, listing lines, the end-of-run sections and
// the summary line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "testrun/model/test_case.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports::console {

class ConsoleOutput {
public:
  ConsoleOutput(terminal::Terminal& terminal, bool use_colour, bool batch = false)
      : terminal_(terminal), use_colour_(use_colour), batch_(batch), pending_(own_pending_) {}
  // A batching output that gathers into `pending` (emptied first): a sink that writes a
  // line per test keeps one such buffer, so its lines need no allocation of their own.
  ConsoleOutput(terminal::Terminal& terminal, bool use_colour, std::string& pending)
      : terminal_(terminal), use_colour_(use_colour), batch_(true), pending_(pending) {
    pending_.clear();
  }
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;
  // Writes what a batching output has gathered, and flushes.
  platform::IoStatus finish();

  // Writes the bytes and flushes.
  platform::IoStatus plain(std::string_view text);
  // Sets the colour, writes, resets the colours and flushes; plain when colour is off.
  platform::IoStatus coloured(std::string_view text, std::uint32_t colour);
  // What a batching output has gathered; text appended to it goes out with the next write,
  // like a plain piece, without a copy of its own.
  std::string& gathered() { return pending_; }

private:
  terminal::Terminal& terminal_;
  bool use_colour_;
  // Pieces at least this large are written at once even when batching.
  static constexpr std::size_t DIRECT_WRITE_SIZE = std::size_t{64} << 10;

  bool batch_;
  std::string own_pending_;
  std::string& pending_;
};

// "\nrunning {count} test(s)[ (shuffle seed: {seed})]\n".
std::string run_header(std::uint64_t count, std::optional<std::uint64_t> seed);

// "test {filled name} ... " or "test {filled name} - {mode} ... ".
std::string name_prefix(const model::TestCase& test, std::uint64_t name_width);
// The same, appended to `out`.
void append_name_prefix(std::string& out, const model::TestCase& test, std::uint64_t name_width);

// "{name}: {kind}\n".
std::string listing_line(const model::TestCase& test, std::string_view kind);

// "test {name} has been running for over 60 seconds\n".
std::string timeout_line(const model::TestCase& test);

// "all doctests ran in {a}s; merged doctests compilation took {b}s\n".
std::string merged_times_line(double total_seconds, double compilation_seconds);

// A titled section: the output blocks of the entries that printed something, then the
// byte-wise sorted names.
platform::IoStatus write_section(ConsoleOutput& out, std::string_view title,
                                 std::span<const model::TestOutput> entries);

// "\ntest result: ok|FAILED. {counts}[; finished in {time}]\n\n".
platform::IoStatus write_summary(ConsoleOutput& out, const model::RunTally& tally);

}  // namespace testrun::reports::console
