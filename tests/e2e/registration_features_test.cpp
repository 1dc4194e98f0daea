// Fixtures, table and typed tests, suites and tests that skip themselves, run from outside
// as a consuming project runs them: every row and every type is a case of its own in the
// listing, the filters, each report format and CTest; a name that cannot be stops the
// program before anything runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/consumer.hpp"

namespace {

// Starts fixture executables as child processes and compares their exit status, standard output
// and standard error with expected text. NAMES gives the plain listing and the counts in the JSON
// and CTest checks, while the totals written as 22 have to be changed by hand along with it.
// position_of reads the fixture source, so the expected JSON positions follow edits there. The
// CTest cases compile only when both tool paths are defined, and discover_into must fill their
// directory before ctest runs on it.
const std::string FEATURES = FEATURES_EXE;

// In name order, as the runner lists and runs them.
const std::vector<std::string> NAMES = {
    "fits_in_four_bytes::std::array<std::int8_t, (2 > 1 ? 4 : 8)>",
    "fits_in_four_bytes::std::int64_t",
    "fits_in_four_bytes::std::int8_t",
    "fits_in_four_bytes::unsigned int",
    "fixture_body_fails",
    "fixture_body_must_panic",
    "fixture_is_fresh",
    "fixture_is_fresh_again",
    "parser::empty_input",
    "parser::keeps_notes",
    "parses::0",
    "parses::3",
    "parses::garbage",
    "parses::negative",
    "skip_outranks_should_panic",
    "skip_passes_a_std_exception_handler",
    "skips_itself",
    "tokenizer::counts::1",
    "tokenizer::counts::none",
    "tokenizer::edge::empty_input",
    "tokenizer::empty_input",
    "tokenizer::reopened",
};

// The listing's position fields of the first test declared with this name, written after a
// macro's opening parenthesis or after the fixture's name.
std::string position_of(const std::string& identifier) {
  const std::string file = "tests/fixtures/registration_fixture_tests.cpp";
  std::ifstream in(std::string(PROJECT_SOURCE_DIR) + "/" + file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Both patterns fix the character before and after the name, so `parses` is not taken from a
    // longer name that begins with it. The first line that matches either pattern ends the search.
    auto at = line.find("(" + identifier + ",");
    if (at == std::string::npos) at = line.find(", " + identifier + ")");
    if (at == std::string::npos) continue;
    // Searching again from `at` steps over the punctuation in front of the name. Adding 1 turns
    // the zero-based index into a column counted from 1: a name at index 13 has column 14.
    const std::size_t column = line.find(identifier, at) + 1;
    // The end column lies just past the name: `parses` starting at column 14 ends at 20. Field
    // order and spacing matter, since the caller searches for this text in one piece.
    return "\"source_path\": \"" + file + "\", \"start_line\": " + std::to_string(number) +
           ", \"start_col\": " + std::to_string(column) + ", \"end_line\": " + std::to_string(number) +
           ", \"end_col\": " + std::to_string(column + identifier.size());
  }
  // A function that returns a value cannot use the fatal assertions, so the failure is recorded
  // and the caller carries on with an empty string.
  ADD_FAILURE() << identifier << " is not in " << file;
  return {};
}

// Counts occurrences that do not overlap: `aa` is found twice in `aaaa`, not three times. `part`
// must not be empty, because the search would then never move forward.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(RegistrationFeatures, EveryRowTypeAndSuiteTestIsListedUnderItsOwnName) {
  std::string expected;
  for (const auto& name : NAMES) expected += name + ": test\n";
  expected += "\n22 tests, 0 benchmarks\n";
  const auto listing = test_support::run(FEATURES, {"--list"});
  EXPECT_TRUE(listing.exited_with(0)) << listing.err;
  EXPECT_EQ(listing.out, expected);

  // Each row carries the position of its declaration's name, found in the source.
  const auto json = test_support::run(FEATURES, {"--list", "--format", "json"});
  // Both `parses` rows are expected at one position, because the source names the declaration
  // once. `keeps_notes` goes without its suite, as position_of matches the identifier inside the
  // macro's parentheses.
  for (const auto& [name, identifier] : std::vector<std::pair<std::string, std::string>>{
           {"parses::negative", "parses"}, {"parses::3", "parses"}, {"parser::keeps_notes", "keeps_notes"}}) {
    EXPECT_NE(json.out.find("\"name\": \"" + name + "\", \"ignore\": false, \"ignore_message\": \"\", " +
                            position_of(identifier)),
              std::string::npos)
        << name << "\n"
        << json.out;
  }
}

// The summary accounts for the 22 cases: 16 passed, 3 failed and 3 ignored. The failures alone
// make the status 101; a skip does not count as one.
TEST(RegistrationFeatures, EachCaseHasItsOwnVerdict) {
  const auto result = test_support::run(FEATURES, {"--test-threads", "1"});
  EXPECT_TRUE(result.exited_with(101)) << result.err;
  for (const std::string line : {
           "test parses::0 ... ok\n",
           "test parses::negative ... ok\n",
           "test parses::garbage ... FAILED\n",
           "test fits_in_four_bytes::std::int8_t ... ok\n",
           "test fits_in_four_bytes::std::array<std::int8_t, (2 > 1 ? 4 : 8)> ... ok\n",
           "test fits_in_four_bytes::std::int64_t ... FAILED\n",
           "test fixture_is_fresh ... ok\n",
           "test fixture_body_must_panic - should panic ... ok\n",
           "test tokenizer::edge::empty_input ... ok\n",
           "test skips_itself ... ignored, no \"tool\" here\n",
           "test skip_passes_a_std_exception_handler ... ignored, still skipped\n",
           "test skip_outranks_should_panic - should panic ... ignored\n",
           "\nfailures:\n    fits_in_four_bytes::std::int64_t\n    fixture_body_fails\n    parses::garbage\n",
           "test result: FAILED. 16 passed; 3 failed; 3 ignored; 0 measured; 0 filtered out",
       }) {
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  }
  // A skipped test's output was captured, not written through.
  EXPECT_EQ(result.out.find("looked for the tool"), std::string::npos) << result.out;
}

// The fixture is made before the body and destroyed after it, also when the body fails:
// the failure's captured output shows both around the body and its panic report.
TEST(RegistrationFeatures, AFixtureOutlivesAFailingBody) {
  const auto result = test_support::run(FEATURES, {"--exact", "fixture_body_fails"});
  EXPECT_TRUE(result.exited_with(101));
  const std::string section = "---- fixture_body_fails stdout ----\nfixture made\nbody ran\n";
  const auto at = result.out.find(section);
  // This check has to be fatal, because the searches below start at `at` and need a section to
  // start from.
  ASSERT_NE(at, std::string::npos) << result.out;
  const auto report = result.out.find("on purpose", at);
  const auto destroyed = result.out.find("fixture destroyed\n", at);
  EXPECT_NE(report, std::string::npos) << result.out;
  EXPECT_NE(destroyed, std::string::npos) << result.out;
  // A smaller index means earlier output. The separate check on `destroyed` is still needed: a
  // text that is not found gives npos, the largest value, which would pass this comparison.
  EXPECT_LT(report, destroyed) << result.out;

  // Two tests that change their fixture pass together in parallel, each with its own.
  const auto fresh = test_support::run(FEATURES, {"--test-threads", "2", "fixture_is_fresh"});
  EXPECT_TRUE(fresh.exited_with(0)) << fresh.out;
  // Without `--exact` a filter matches names that contain it, so `fixture_is_fresh` also selects
  // `fixture_is_fresh_again`, which makes 2.
  EXPECT_NE(fresh.out.find("2 passed; 0 failed"), std::string::npos) << fresh.out;
}

TEST(RegistrationFeatures, FiltersSelectRowsAndSuites) {
  struct Case {
    std::vector<std::string> args;
    std::string summary;
  };
  // The numbers in each summary add up to 22. `tokenizer::` matches five names and the skip
  // removes the two `tokenizer::counts` rows, which leaves 3 and filters out 19. `parses` with
  // `--exact` selects nothing, because its rows are cases and the declaration is not. Shuffling
  // must leave the counts of `parses::` unchanged.
  const std::vector<Case> cases = {
      {{"--exact", "parses::negative"}, "1 passed; 0 failed; 0 ignored; 0 measured; 21 filtered out"},
      {{"--exact", "parses"}, "0 passed; 0 failed; 0 ignored; 0 measured; 22 filtered out"},
      {{"parses::"}, "3 passed; 1 failed; 0 ignored; 0 measured; 18 filtered out"},
      {{"tokenizer::", "--skip", "tokenizer::counts"}, "3 passed; 0 failed; 0 ignored; 0 measured; 19 filtered out"},
      {{"empty_input"}, "3 passed; 0 failed; 0 ignored; 0 measured; 19 filtered out"},
      {{"--shuffle-seed", "3", "parses::"}, "3 passed; 1 failed; 0 ignored; 0 measured; 18 filtered out"},
  };
  for (const Case& c : cases) {
    const auto result = test_support::run(FEATURES, c.args);
    EXPECT_NE(result.out.find(c.summary), std::string::npos) << c.args.front() << "\n" << result.out << result.err;
  }
}

// Each format says the test was ignored and why.
TEST(RegistrationFeatures, ASkipIsReportedIgnoredWithItsReasonInEveryFormat) {
  struct Case {
    std::string format;
    std::string shown;
  };
  // The quotes around `tool` show the escaping of each format: unchanged in pretty and terse, a
  // backslash and quote in JSON, `&quot;` in JUnit. The JSON event carries the captured output as
  // well.
  const std::vector<Case> cases = {
      {"pretty", "test skips_itself ... ignored, no \"tool\" here\n"},
      {"terse", "test: skips_itself, ignore_message: no \"tool\" here\n\n"},
      {"json",
       "{ \"type\": \"test\", \"name\": \"skips_itself\", \"event\": \"ignored\", \"stdout\": \"looked for the "
       "tool\\n\", \"message\": \"no \\\"tool\\\" here\" }\n"},
      {"junit", "<skipped message=\"no &quot;tool&quot; here\"/></testcase>"},
  };
  for (const Case& c : cases) {
    const auto result = test_support::run(FEATURES, {"--format", c.format, "--exact", "skips_itself"});
    EXPECT_TRUE(result.exited_with(0)) << c.format << "\n" << result.out << result.err;
    EXPECT_NE(result.out.find(c.shown), std::string::npos) << c.format << "\n" << result.out;
  }
}

TEST(RegistrationFeatures, StructuredReportsNameEveryRow) {
  const auto json = test_support::run(FEATURES, {"--format", "json", "--test-threads", "2"});
  // With two threads the events of different tests can interleave, so their number is compared and
  // not their order.
  EXPECT_EQ(count_of(json.out, "\"type\": \"test\", \"event\": \"started\""), NAMES.size()) << json.out;
  EXPECT_NE(json.out.find("{ \"type\": \"test\", \"name\": \"parses::garbage\", \"event\": \"failed\""),
            std::string::npos)
      << json.out;
  // Without jq the text searches above are the whole check of the JSON. With it, malformed output
  // gives a status other than 0, and each started test puts its name on a line of its own.
  if (test_support::program_path("jq")) {
    const auto names = test_support::run_consumer(
        "jq", {"-r", "select(.type == \"test\" and .event == \"started\") | .name"}, json.out);
    EXPECT_EQ(names.status, 0) << names.err;
    EXPECT_EQ(count_of(names.out, "\n"), NAMES.size()) << names.out;
  }

  const auto junit = test_support::run(FEATURES, {"--format", "junit", "--test-threads", "1"});
  EXPECT_TRUE(junit.exited_with(101));
  // Times are measured, so only their form is known.
  for (const std::string element :
       {R"(tests="22" failures="3" errors="0" time="[0-9.]+" skipped="3")",
        R"(<testcase classname="parses" name="negative" time="[0-9.]+"/>)",
        R"(<testcase classname="tokenizer::edge" name="empty_input" time="[0-9.]+"/>)",
        R"(<testcase classname="parses" name="garbage" time="[0-9.]+"><failure message="assertion `left == right` )"
        R"(failed" type="assert">panicked at tests/fixtures/registration_fixture_tests\.cpp:)",
        R"(<testcase classname="root" name="skip_passes_a_std_exception_handler" time="[0-9.]+"><skipped )"
        R"(message="still skipped"/></testcase>)",
        R"(<testcase classname="root" name="skip_outranks_should_panic" time="[0-9.]+"><skipped/></testcase>)"}) {
    // The class name is the part before the last `::`, so `tokenizer::edge::empty_input` is split
    // into `tokenizer::edge` and `empty_input`; a name without `::` is put under `root`. The
    // search may match anywhere in the report.
    EXPECT_TRUE(std::regex_search(junit.out, std::regex(element))) << element << "\n" << junit.out;
  }
  const std::filesystem::path schema = PROJECT_SOURCE_DIR "/../shared/schemas/junit-10.xsd";
  // The schema lies outside the project directory, so it may be absent just as the tool may. The
  // `-` makes xmllint read the report from standard input.
  if (test_support::program_path("xmllint") && std::filesystem::exists(schema)) {
    const auto valid = test_support::run_consumer("xmllint", {"--noout", "--schema", schema.string(), "-"}, junit.out);
    EXPECT_EQ(valid.status, 0) << valid.err << "\n" << junit.out;
  }
}

TEST(RegistrationFeatures, ADeclarationWhoseCasesCannotBeStopsTheProgram) {
  const std::string file = "tests/fixtures/registration_bad_names.cpp";
  // The positions are written out, so moving a declaration in that source means changing them
  // here. Labels are shown in printable form: a line break as a backslash and `n`, invalid UTF-8
  // as U+FFFD. Rows count from 0, so `row 1` is the second.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {BAD_NAMES_EXE, "error: two tests are named `reader::opens`: at " + file + ":9:20 and at " + file + ":12:16\n"},
      {BAD_LABELS_EXE, "error: row 1 of `labels` at " + file +
                           ":16:20 has the label \"two\\nlines\", which cannot name a test: a label is valid "
                           "UTF-8, not empty and holds no control character\n"},
      {NO_ROWS_EXE, "error: `nothing` at " + file + ":19:20 has no rows and no types: it would run nothing\n"},
      {NOT_UTF8_EXE, "error: row 0 of `bytes` at " + file +
                         ":22:20 has the label \"caf\uFFFD\", which cannot name a test: a label is valid UTF-8, "
                         "not empty and holds no control character\n"},
  };
  for (const auto& [exe, error] : cases) {
    const auto result = test_support::run(exe, {"--list"});
    EXPECT_TRUE(result.exited_with(101)) << exe;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, error);
  }
}

#if defined(CMAKE_EXE) && defined(CTEST_EXE)
// Runs the discovery script over the fixture into `dir`, the extra arguments given as the
// CMake code testrun_discover_tests writes for them, and returns the CTest file it wrote.
std::string discover_into(const std::filesystem::path& dir, const std::string& arguments_code) {
  // Starting from an empty directory keeps the tests file of an earlier run from being read if the
  // script writes none.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string tests_file = (dir / "tests.cmake").string();
  // The unnamed stream is destroyed at the end of the statement, which closes the file before
  // CMake starts. The `[==[` brackets keep the inserted code literal even when it contains `[[`
  // and `]]` itself.
  std::ofstream(dir / "parameters.cmake") << "set(TEST_PREFIX \"\")\nset(TEST_DISCOVERY_TIMEOUT 60)\n"
                                          << "set(TEST_ARGUMENTS_CODE [==[" << arguments_code << "]==])\n";
  // In CMake's script mode the `-D` definitions must come before `-P` for the script to see them.
  const auto discovered = test_support::run(
      CMAKE_EXE, {"-DTEST_EXECUTABLE=" + FEATURES, "-DTEST_PARAMETERS=" + (dir / "parameters.cmake").string(),
                  "-DTESTS_FILE=" + tests_file, "-P",
                  std::string(PROJECT_SOURCE_DIR) + "/cmake/testrunDiscoverTestsScript.cmake"});
  EXPECT_TRUE(discovered.exited_with(0)) << discovered.out << discovered.err;
  // CTest looks for `CTestTestfile.cmake` in the directory it is given, so this one line leads it
  // to the generated tests.
  std::ofstream(dir / "CTestTestfile.cmake") << "include([==[" << tests_file << "]==])\n";
  std::ifstream in(tests_file);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The discovery script gives CTest one test per row and type; CTest runs each, and counts
// one that skipped itself as skipped.
TEST(RegistrationFeatures, CtestSeesEveryCaseAndSkips) {
  // The two CTest cases use different directories, because discover_into deletes the one it is
  // given and both cases may run at once.
  const std::filesystem::path dir = std::filesystem::path(PROJECT_BINARY_DIR) / "registration_features_ctest";
  const std::string content = discover_into(dir, "");
  EXPECT_EQ(count_of(content, "add_test("), NAMES.size()) << content;
  // The brackets keep a name with a space as one argument; unquoted, CMake would split `unsigned
  // int` in two.
  EXPECT_NE(content.find("--exact [[fits_in_four_bytes::unsigned int]])"), std::string::npos) << content;

  const auto tested = test_support::run(CTEST_EXE, {"--test-dir", dir.string(), "-j", "2"});
  EXPECT_NE(tested.out.find("tests passed, 3 tests failed out of 22"), std::string::npos) << tested.out;
  for (const auto& name : {"skips_itself", "skip_passes_a_std_exception_handler", "skip_outranks_should_panic"}) {
    EXPECT_NE(tested.out.find(std::string(name) + " (Skipped)"), std::string::npos) << name << "\n" << tested.out;
  }
  EXPECT_NE(tested.out.find("parses::garbage (Failed)"), std::string::npos) << tested.out;
}

// A CTest test whose run selects no case fails rather than passing with nothing run, so a
// case the filter does not reach cannot hide: with --ignored no case of the fixture runs.
TEST(RegistrationFeatures, ACtestTestThatSelectsNothingFails) {
  const std::filesystem::path dir = std::filesystem::path(PROJECT_BINARY_DIR) / "registration_features_ctest_none";
  (void)discover_into(dir, " [[--ignored]]");
  const auto tested = test_support::run(CTEST_EXE, {"--test-dir", dir.string(), "-j", "2"});
  EXPECT_NE(tested.out.find("0% tests passed, 22 tests failed out of 22"), std::string::npos) << tested.out;
  // This case passes when it is selected, so its failure here comes from the empty selection.
  EXPECT_NE(tested.out.find("parses::negative (Failed)"), std::string::npos) << tested.out;
}
#endif

}  // namespace
