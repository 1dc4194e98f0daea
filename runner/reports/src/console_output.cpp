/*
 * Builds the text of a run's or listing's console output and sends it through a ConsoleOutput to
 * the terminal. The line builders only return or append strings, while the section and summary
 * writers take a ConsoleOutput and stop at the first I/O error. A batching output holds small
 * pieces in pending_ until finish(), a large piece or a coloured piece sends them, so its user
 * must end with finish() or the tail is never written.
 */
#include "console_output.hpp"

#include <algorithm>
#include <vector>

#include "testrun/reports/internal/format.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::reports::console {

// Success while batching only means the text was gathered; a write error then shows up in a later
// call that sends the batch.
platform::IoStatus ConsoleOutput::plain(std::string_view text) {
  // A large piece (a test's output) goes out as it is, after what was gathered before it,
  // rather than being copied into the batch.
  if (batch_ && text.size() < DIRECT_WRITE_SIZE) {
    pending_ += text;
    return std::nullopt;
  }
  // Gathered text has to leave first, or this piece would overtake it.
  if (auto error = finish()) return error;
  if (auto error = terminal_.write(text)) return error;
  return terminal_.flush();
}

// With nothing gathered this neither writes nor flushes. A failed write keeps pending_ as it was;
// a failed flush comes after it was cleared.
platform::IoStatus ConsoleOutput::finish() {
  if (pending_.empty()) return std::nullopt;
  if (auto error = terminal_.write(pending_)) return error;
  pending_.clear();
  return terminal_.flush();
}

// Without colour the piece may be batched like any other; with colour it goes to the terminal at
// once.
platform::IoStatus ConsoleOutput::coloured(std::string_view text, std::uint32_t colour) {
  if (!use_colour_) return plain(text);
  // Earlier text must be out before the colour changes, or it would be shown in this colour.
  if (auto error = finish()) return error;
  // Only an I/O error stops here; a false answer from the terminal still lets the text be written.
  if (auto set = terminal_.set_foreground(colour); !set) return set.error();
  if (auto error = terminal_.write(text)) return error;
  if (auto reset = terminal_.reset_colours(); !reset) return reset.error();
  return terminal_.flush();
}

std::string run_header(std::uint64_t count, std::optional<std::uint64_t> seed) {
  std::string text = "\nrunning " + std::to_string(count) + (count == 1 ? " test" : " tests");
  if (seed) text += " (shuffle seed: " + std::to_string(*seed) + ")";
  return text + "\n";
}

std::string name_prefix(const model::TestCase& test, std::uint64_t name_width) {
  std::string text;
  append_name_prefix(text, test, name_width);
  return text;
}

// The fill belongs to the name, so it stands before the mode: a name "ab" filled to width 4 gives
// "test ab   - mode ... ".
void append_name_prefix(std::string& out, const model::TestCase& test, std::uint64_t name_width) {
  out += "test ";
  append_filled_name(out, test, name_width);
  if (const auto mode = model::mode_text(test)) {
    out += " - ";
    out += *mode;
  }
  out += " ... ";
}

std::string listing_line(const model::TestCase& test, std::string_view kind) {
  std::string text = test.name + ": ";
  text += kind;
  return text + "\n";
}

std::string timeout_line(const model::TestCase& test) {
  return "test " + test.name + " has been running for over 60 seconds\n";
}

std::string merged_times_line(double total_seconds, double compilation_seconds) {
  return "all doctests ran in " + fixed_decimal(total_seconds, 2) + "s; merged doctests compilation took " +
         fixed_decimal(compilation_seconds, 2) + "s\n";
}

namespace {

// Bytes as lossy_utf8 shows them, without converting them whole: long well-formed runs are
// written as they are, the rest gathered into pieces of a bounded size.
platform::IoStatus write_lossy(ConsoleOutput& out, std::string_view bytes) {
  // Equal to DIRECT_WRITE_SIZE, so a piece that reaches this size is written at once by plain()
  // even when batching.
  constexpr std::size_t PIECE = std::size_t{64} << 10;
  std::string gathered;
  while (!bytes.empty()) {
    std::size_t bad = 0;
    // Splits off the well-formed start and sets bad to the length of the ill-formed bytes after
    // it. For "ab", one bad byte, "cd", the first round takes 2 + 1 bytes and the second 2 + 0.
    const std::size_t valid = text::well_formed_prefix(bytes, bad);
    if (valid >= PIECE) {
      if (!gathered.empty()) {
        if (auto error = out.plain(gathered)) return error;
        gathered.clear();
      }
      if (auto error = out.plain(bytes.substr(0, valid))) return error;
    } else {
      // Both gathered and this run are below PIECE here, so gathered stays under about twice
      // PIECE.
      gathered.append(bytes.substr(0, valid));
    }
    if (bad != 0) gathered += text::REPLACEMENT_CHARACTER;
    if (gathered.size() >= PIECE) {
      if (auto error = out.plain(gathered)) return error;
      gathered.clear();
    }
    bytes.remove_prefix(valid + bad);
  }
  if (gathered.empty()) return std::nullopt;
  return out.plain(gathered);
}

}  // namespace

platform::IoStatus write_section(ConsoleOutput& out, std::string_view title,
                                 std::span<const model::TestOutput> entries) {
  std::string heading = "\n";
  heading += title;
  heading += ":\n";
  if (auto error = out.plain(heading)) return error;

  // Views into the entries' names, which outlive this call; sorting them leaves the entries in
  // their order.
  std::vector<std::string_view> names;
  bool first_block = true;
  for (const auto& entry : entries) {
    names.emplace_back(entry.test.name);
    if (entry.output.empty()) continue;
    // The blank line comes before the first block only. Entry b printing "x" and a silent entry a
    // give one block for b, then the names a and b.
    std::string header = first_block ? "\n" : "";
    first_block = false;
    header += "---- " + entry.test.name + " stdout ----\n";
    if (auto error = out.plain(header)) return error;
    if (auto error = write_lossy(out, entry.output.view())) return error;
    if (auto error = out.plain("\n")) return error;
  }

  // The heading appears a second time, above the list of names, even when no entry had output.
  if (auto error = out.plain(heading)) return error;
  // std::string_view compares as unsigned bytes (char_traits<char>::compare uses memcmp).
  std::sort(names.begin(), names.end());
  for (const auto name : names) {
    std::string line = "    ";
    line += name;
    line += "\n";
    if (auto error = out.plain(line)) return error;
  }
  return std::nullopt;
}

platform::IoStatus write_summary(ConsoleOutput& out, const model::RunTally& tally) {
  if (auto error = out.plain("\ntest result: ")) return error;
  // The same test that end_run answers with, so the word shown and the run's result agree.
  const bool ok = tally.failed == 0;
  if (auto error = out.coloured(ok ? "ok" : "FAILED", ok ? terminal::GREEN : terminal::RED)) return error;
  std::string counts = ". " + std::to_string(tally.passed) + " passed; " + std::to_string(tally.failed) + " failed; " +
                       std::to_string(tally.ignored) + " ignored; " + std::to_string(tally.measured) + " measured; " +
                       std::to_string(tally.filtered_out) + " filtered out";
  if (auto error = out.plain(counts)) return error;
  if (tally.elapsed) {
    if (auto error = out.plain("; finished in " + format_run_time(*tally.elapsed))) return error;
  }
  return out.plain("\n\n");
}

}  // namespace testrun::reports::console
