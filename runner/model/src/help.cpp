/*
 * Builds the help text from the option table: usage line, one entry per visible option, then a
 * closing text chosen by dialect. For each entry, option_head writes the spelling and help_row
 * sets the description beside or below it, wrapped by wrap_description. Widths are counted in
 * Unicode scalars rather than bytes, so non-ASCII text is not wrapped too early.
 */
#include "testrun/model/internal/help.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "option_table.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::model {

namespace {

// Column at which descriptions start; a head must be shorter than this to share its line with one.
constexpr std::size_t HEAD_WIDTH = 24;
// Longest description row in scalars, so a full line is 24 + 54 = 78 wide, unless a single word is
// longer.
constexpr std::size_t DESCRIPTION_WIDTH = 54;

// Matches ASCII whitespace only. Bytes of a multi-byte UTF-8 character never match, so splitting
// on it cannot cut a character in half.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_space(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Each line of the description on its own, packed greedily into rows; blank lines vanish.
std::vector<std::string> wrap_description(std::string_view description) {
  std::vector<std::string> rows;
  std::string_view rest = trim(description);
  while (!rest.empty()) {
    const auto line_end = rest.find('\n');
    std::string_view line = rest.substr(0, line_end);
    // Without a further line break, rest becomes empty, which ends the outer loop after this line.
    rest = line_end == std::string_view::npos ? std::string_view{} : rest.substr(line_end + 1);

    std::string row;
    std::size_t row_chars = 0;
    while (!line.empty()) {
      // Leading spaces are skipped like any gap between words, so indentation in the table's
      // descriptions does not reach the output.
      std::size_t start = 0;
      while (start < line.size() && is_space(line[start])) {
        ++start;
      }
      std::size_t end = start;
      while (end < line.size() && !is_space(line[end])) {
        ++end;
      }
      const std::string_view word = line.substr(start, end - start);
      line.remove_prefix(end);
      // Happens when only whitespace was left on the line; line is now empty, so the inner loop
      // ends.
      if (word.empty()) {
        continue;
      }
      const std::size_t word_chars = text::scalar_count(word);
      // The 1 is the joining space. After 50 characters, a word of 3 still fits (50 + 1 + 3 = 54)
      // and one of 4 starts a new row. The check on an empty row keeps an overlong word whole on a
      // row of its own, without pushing an empty row before it.
      if (!row.empty() && row_chars + 1 + word_chars > DESCRIPTION_WIDTH) {
        rows.push_back(std::move(row));
        // A moved-from string has unspecified contents, so it must be cleared before words are
        // added again.
        row.clear();
        row_chars = 0;
      }
      if (!row.empty()) {
        row += ' ';
        ++row_chars;
      }
      row += word;
      row_chars += word_chars;
    }
    // Flushing at the end of each source line keeps the description's own line breaks: words from
    // two lines never share a row.
    if (!row.empty()) {
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Gives for example "    -q, --quiet " or "    -Z unstable-options". A flag's head keeps its
// trailing space, which counts towards the width in help_row.
std::string option_head(const options::OptionRow& option) {
  std::string head = "    ";
  if (!option.short_name.empty()) {
    head += '-';
    head += option.short_name;
    head += option.long_name.empty() ? " " : ", ";
  } else {
    // Same width as "-q, ", so long names line up whether or not the option has a letter.
    head += "    ";
  }
  if (!option.long_name.empty()) {
    head += "--";
    head += option.long_name;
    head += ' ';
  }
  if (option.takes_value()) {
    head += option.hint;
  }
  return head;
}

// Closing text for dialects other than Framework. As a raw string it is printed exactly as laid
// out here, without passing through wrap_description, so its lines must be broken by hand.
constexpr std::string_view CLOSING_TEXT =
    R"(The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel. This can be altered with the
--test-threads flag when running tests (set it to 1).

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default.
This can be overridden with the --no-capture flag to a value other than "0".
Logging is not captured by default.

Test Attributes:

    `PlainTest` - Registers the function as a test to be run. The function
                  takes no arguments.
    `Benchmark` - Registers the function as a benchmark to be run. The
                  function takes one argument, the benchmark timer.
    `MustPanic` - The test passes only if its code panics, through a failed
                  check or an explicit panic. Written as
                  `MustPanicWith("text")`, the panic message must also
                  contain the given text.
    `ignore` - Set on a registered test, the runner leaves the test out of
               normal runs. Running with --ignored or --include-ignored runs
               these tests.
)";

// What a project's own executable says after its options: the same rules, the variables it
// reads and how its tests are written, in the C++ API's words.
constexpr std::string_view FRAMEWORK_CLOSING_TEXT =
    R"(The FILTER string is tested against the name of all tests, and only those
tests whose names contain the filter are run. Multiple filter strings may
be passed, which will run all tests matching any of the filters.

By default, all tests are run in parallel, each on a thread of its own in this
process. This can be altered with the --test-threads flag (set it to 1) or the
TESTRUN_THREADS environment variable.

By default, the tests are run in alphabetical order. Use --shuffle to run
the tests in random order. Pass the generated "shuffle seed" to
--shuffle-seed to run the tests in the same order again. Note that
--shuffle and --shuffle-seed do not affect whether the tests are run in
parallel.

All tests have their standard output and standard error captured by default:
std::cout, std::cerr, std::clog, printf and what the threads a test starts
print. This can be overridden with the --no-capture flag, or with
TESTRUN_NOCAPTURE set to a value other than "0".

Environment:

    XML_OUTPUT_FILE      Also write the run's JUnit report to this file,
                         whatever --format shows on the console
    TESTRUN_THREADS      Number of threads, as --test-threads
    TESTRUN_SHUFFLE      Set (to anything but "0"): as --shuffle
    TESTRUN_SHUFFLE_SEED A seed, as --shuffle-seed
    TESTRUN_MIN_STACK    Stack size of each test's thread, in bytes
    TESTRUN_BACKTRACE    Set (to anything but "0"): a short backtrace with each
                         panic report; "full": every frame

Writing tests (#include <testrun/testrun.hpp>):

    TESTRUN_TEST(name) { ... } - Registers a test; a failed CHECK, CHECK_EQ,
        CHECK_NE or an exception that escapes the body fails it.
    TESTRUN_TEST(name, testrun::should_panic()) - The test passes only if its
        body panics. With testrun::should_panic("text"), the panic message
        must also contain the given text.
    TESTRUN_TEST(name, testrun::ignore("reason")) - Left out of normal runs;
        --ignored or --include-ignored runs it.
    TESTRUN_BENCH(name, bencher) { bencher.iter([] { ... }); } - Registers
        a benchmark, run with --bench and once as a test otherwise.
)";

}  // namespace

std::string help_row(std::string_view head, std::string_view description) {
  const std::string indent = "\n" + std::string(HEAD_WIDTH, ' ');
  std::string row(head);
  const std::size_t head_chars = text::scalar_count(head);
  // "        --logfile PATH" is 22 wide and gets 2 spaces. "        --test-threads n_threads" is
  // 32 wide, so its description starts on the next line, at the same column.
  if (head_chars < HEAD_WIDTH) {
    row.append(HEAD_WIDTH - head_chars, ' ');
  } else {
    row += indent;
  }
  const auto rows = wrap_description(description);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The first row continues the line prepared above; later ones need the break and indent. An
    // empty description adds nothing after the head.
    if (i > 0) {
      row += indent;
    }
    row += rows[i];
  }
  return row;
}

std::string help_text(std::string_view program, CliDialect dialect) {
  const bool framework = dialect == CliDialect::Framework;
  std::string text = "Usage: ";
  text += program;
  text += " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  for (const auto& option : options::TABLE) {
    // in_help hides an option in both dialects; in_framework_help can only hide more, never bring
    // back a row.
    if (!option.in_help || (framework && !option.in_framework_help)) {
      continue;
    }
    // An empty framework description means the general wording serves both dialects.
    const bool own_words = framework && !option.framework_description.empty();
    text += help_row(option_head(option), own_words ? option.framework_description : option.description);
    text += '\n';
  }
  // The last row has already ended its line, so this leaves two blank lines before the closing
  // text.
  text += "\n\n";
  text += framework ? FRAMEWORK_CLOSING_TEXT : CLOSING_TEXT;
  return text;
}

}  // namespace testrun::model
