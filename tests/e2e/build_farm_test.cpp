// The build-farm protocol (what Bazel sets for a test): shards that together run every
// selected test once, the files the farm reads, its filter, and nothing changed without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/consumer.hpp"
#include "test_support/files.hpp"
#include "test_support/windows_skip.hpp"
#include "testrun/platform/internal/pseudo_terminal.hpp"
#include "testrun/platform/internal/special_files.hpp"

namespace {

const std::string FIXTURE = FIXTURE_TESTS_EXE;
const std::string DASHBOARD = DASHBOARD_TESTS_EXE;
const std::string PROCESS_END = PROCESS_END_EXE;

// Every child gets TESTRUN_UNSTABLE=1 besides the variables a test passes, so two runs that are
// compared differ only in what the test itself gave them.
test_support::ChildResult run(const std::string& exe, const std::vector<std::string>& args,
                              test_support::EnvOverrides env) {
  test_support::ChildOptions options;
  options.env = std::move(env);
  options.env.emplace_back("TESTRUN_UNSTABLE", "1");
  return test_support::run(exe, args, options);
}

// Registered cases of the fixture, from its own listing.
std::size_t fixture_cases() {
  // The listing is taken once and kept for later calls. It runs without filters, so the slow case
  // counts too. A listing without the expected closing line gives 0.
  static const std::size_t count = [] {
    const auto listing = test_support::run(FIXTURE, {"--list"});
    std::smatch match;
    const std::regex counts("\n([0-9]+) tests, 0 benchmarks\n$");
    return std::regex_search(listing.out, match, counts) ? std::stoul(match[1]) : 0UL;
  }();
  return count;
}

// The names of the tests a pretty run reported a result for, in report order.
std::vector<std::string> reported(const std::string& out) {
  std::vector<std::string> names;
  // Group 2 is the name and group 3 the optional suffix: "test a - should panic ... ok" gives "a".
  // A match stops at the result word and leaves the line break after it, which the next match
  // needs as its start. An ignored test counts as reported, with or without text after the word.
  const std::regex line("(^|\n)test ([^ ]+)( - [a-z ]+)? \\.\\.\\. (ok|FAILED|ignored)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[2]);
  }
  return names;
}

TEST(BuildFarm, ShardsTogetherRunEverySelectedTestOnce) {
  // Without the slow case: the shards' many runs should not wait for it.
  const auto whole = run(FIXTURE, {"--test-threads", "2", "--skip", "slow"}, {});
  std::vector<std::string> all = reported(whole.out);
  std::sort(all.begin(), all.end());
  // Guards the comparisons below: if the pattern matched nothing, every shard and the whole run
  // would be equally empty and the test would pass.
  ASSERT_GT(all.size(), 10U) << whole.out;
  for (const bool shuffled : {false, true}) {
    for (int total = 1; total <= 7; ++total) {
      SCOPED_TRACE(std::to_string(total) + (shuffled ? " shards, shuffled" : " shards"));
      // A plain list and not a set: a test run by two shards appears twice and one run by none is
      // absent, and either makes the sorted lists differ.
      std::vector<std::string> seen;
      for (int index = 0; index < total; ++index) {
        std::vector<std::string> args{"--test-threads", "2", "--skip", "slow"};
        // Each shard gets its own seed, 0, 1, 2 and so on. The split therefore has to be the same
        // whatever the seed: shares cut from differently shuffled lists would overlap and leave
        // gaps.
        if (shuffled) args.insert(args.end(), {"-Z", "unstable-options", "--shuffle-seed", std::to_string(index)});
        const auto shard = run(
            FIXTURE, args, {{"TEST_TOTAL_SHARDS", std::to_string(total)}, {"TEST_SHARD_INDEX", std::to_string(index)}});
        const std::vector<std::string> names = reported(shard.out);
        // The header and the summary count the share; the others' tests are filtered out.
        EXPECT_NE(shard.out.find("\nrunning " + std::to_string(names.size()) + " test"), std::string::npos)
            << shard.out;
        // Counted against the whole listing, so the skipped slow case is part of the number as
        // well: with 20 cases, a shard that reports 3 must say 17 filtered out.
        EXPECT_NE(shard.out.find(" " + std::to_string(fixture_cases() - names.size()) + " filtered out"),
                  std::string::npos)
            << shard.out;
        seen.insert(seen.end(), names.begin(), names.end());
      }
      std::sort(seen.begin(), seen.end());
      EXPECT_EQ(seen, all);
    }
  }
}

// Shard indices start at 0, so index 1 of 2 is the second shard. With five tests in name order it
// takes positions 1 and 3, counted from 0.
TEST(BuildFarm, StatusAndJunitFilesHoldThisShard) {
  const auto dir = test_support::scratch_dir("farm-files");
  const auto status = dir / "status";
  const auto xml = dir / "test.xml";
  const auto result = run(DASHBOARD, {},
                          {{"TEST_TOTAL_SHARDS", "2"},
                           {"TEST_SHARD_INDEX", "1"},
                           {"TEST_SHARD_STATUS_FILE", status.string()},
                           {"XML_OUTPUT_FILE", xml.string()}});
  EXPECT_TRUE(result.exited_with(0)) << result.err;
  EXPECT_TRUE(std::filesystem::exists(status));
  std::vector<std::string> names = reported(result.out);
  ASSERT_EQ(names.size(), 2U) << result.out;  // the second and fourth of five, by name
  // The names are looked up as plain text first, so that this much is checked even where the XML
  // tool is missing and the test skips the rest.
  const std::string document = test_support::read_file(xml);
  for (const auto& name : names) EXPECT_NE(document.find(" name=\"" + name + "\""), std::string::npos) << document;
  SKIP_ON_WINDOWS(test_support::needs_linux_program(
      "xmllint", "windows.same_bytes_as_linux (the JUnit sink that writes this file gives the Linux build's bytes)"));
  // With --noout the tool prints no document, and its exit status tells whether the XML is
  // well-formed.
  const auto parsed = test_support::run_consumer("xmllint", {"--noout", "-"}, document);
  EXPECT_EQ(parsed.status, 0) << parsed.err << document;
  // The expression yields one line, the number of cases and then two names, such as "2 a b".
  // Comparing the first two characters with "2 " also rules out counts like 20.
  const auto in_document = test_support::run_consumer(
      "xmllint", {"--xpath", "concat(count(//testcase), ' ', //testcase[1]/@name, ' ', //testcase[2]/@name)", "-"},
      document);
  std::sort(names.begin(), names.end());
  const auto listed = in_document.out;
  EXPECT_EQ(listed.substr(0, 2), "2 ") << listed;
  for (const auto& name : names) EXPECT_NE(listed.find(name), std::string::npos) << listed;
}

// The document as a build server reads it: parsed by xmllint where there is one.
void expect_whole_document(const std::string& document) {
  EXPECT_EQ(document.rfind("<?xml ", 0), 0U) << document;
  EXPECT_EQ(document.find("<testsuites>"), document.rfind("<testsuites>")) << document;
  EXPECT_EQ(document.find("cut short"), std::string::npos) << document;
#ifndef _WIN32
  const auto parsed = test_support::run_consumer("xmllint", {"--noout", "-"}, document);
  EXPECT_EQ(parsed.status, 0) << parsed.err << document;
#endif
}

// An executable's path that holds in any working directory (Bazel gives relative ones).
std::string absolute_exe(const std::string& exe) { return std::filesystem::absolute(exe).string(); }

// The process runs in another folder for as long as it lives.
class InFolder {
public:
  explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

private:
  std::filesystem::path before_;
};

// Missing folders on the way to the farm's files are created, for relative paths too.
TEST(BuildFarm, FilesGoIntoFoldersThatDoNotExistYet) {
  const auto dir = test_support::scratch_dir("farm-folders");
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative" : "absolute");
    const auto base = relative ? std::filesystem::path("relative") : dir / "absolute";
    const std::filesystem::path xml = base / "reports" / "unit.xml";
    const std::filesystem::path status = base / "status" / "shard";
    const std::filesystem::path marker = base / "marker" / "premature";
    test_support::ChildResult result;
    {
      const std::string exe = absolute_exe(DASHBOARD);
      const InFolder in_scratch(dir);
      result = run(exe, {},
                   {{"XML_OUTPUT_FILE", xml.string()},
                    {"TEST_SHARD_STATUS_FILE", status.string()},
                    {"TEST_PREMATURE_EXIT_FILE", marker.string()}});
    }
    EXPECT_TRUE(result.exited_with(0)) << result.err;
    const auto at = [&](const std::filesystem::path& path) { return relative ? dir / path : path; };
    EXPECT_TRUE(std::filesystem::is_regular_file(at(status)));
    EXPECT_FALSE(std::filesystem::exists(at(marker)));
    EXPECT_TRUE(std::filesystem::is_directory(at(marker).parent_path()));
    expect_whole_document(test_support::read_file(at(xml)));
  }
}

// A folder that cannot be made, or a file the farm cannot have, ends the process before any
// test with an error naming the variable and the path, and leaves what is there as it was.
TEST(BuildFarm, FilesThatCannotBeMadeAreRefusedNamingThePath) {
  const auto dir = test_support::scratch_dir("farm-refused");
  const auto plain = dir / "plain";
  test_support::write_file(plain, "kept");
  const auto under_a_file = (plain / "sub" / "test.xml").string();
  const struct {
    std::string variable;
    std::string path;
  } cases[] = {
      {"XML_OUTPUT_FILE", under_a_file},          {"TEST_SHARD_STATUS_FILE", under_a_file},
      {"TEST_PREMATURE_EXIT_FILE", under_a_file}, {"XML_OUTPUT_FILE", dir.string()},
      {"TEST_PREMATURE_EXIT_FILE", dir.string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variable + "=" + c.path);
    const auto result = run(DASHBOARD, {}, {{c.variable, c.path}});
    EXPECT_TRUE(result.exited_with(101));
    EXPECT_EQ(result.err.rfind("error: " + c.variable + " is `" + c.path + "`", 0), 0U) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(test_support::read_file(plain), "kept");
  }
}

// A device or a pipe at the path stays what it is: a character device gets the document as
// a stream, anything else is refused before a test starts, and nothing is left beside it.
TEST(BuildFarm, SpecialFilesAreNeverReplaced) {
  SKIP_ON_WINDOWS("device nodes and FIFOs in the file tree are the Linux side's");
  const auto dir = test_support::scratch_dir("farm-special");
  // Through a link of its own, so that a regression replaces the link, not the machine's
  // /dev/null.
  const auto null_link = dir / "null";
  std::filesystem::create_symlink("/dev/null", null_link);
  const auto dev_null = run(DASHBOARD, {}, {{"XML_OUTPUT_FILE", null_link.string()}});
  EXPECT_TRUE(dev_null.exited_with(0)) << dev_null.err;
  EXPECT_TRUE(std::filesystem::is_symlink(null_link));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_FALSE(std::filesystem::exists(null_link.string() + ".incomplete"));
  EXPECT_FALSE(std::filesystem::exists("/dev/null.incomplete"));

  testrun::platform::PseudoTerminal terminal;
  ASSERT_TRUE(terminal.is_open());
  const auto device = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(terminal.terminal_descriptor()));
  const auto streamed = run(DASHBOARD, {}, {{"XML_OUTPUT_FILE", device.string()}});
  EXPECT_TRUE(streamed.exited_with(0)) << streamed.err;
  std::string shown = terminal.close_and_drain();
  // The terminal shows line ends as carriage return and line feed.
  shown = std::regex_replace(shown, std::regex("\r\n"), "\n");
  expect_whole_document(shown);

  const auto fifo = dir / "fifo";
  ASSERT_TRUE(testrun::platform::make_fifo(fifo.string()));
  const auto link = dir / "link";
  std::filesystem::create_symlink(fifo, link);
  for (const auto& path : {fifo, link}) {
    SCOPED_TRACE(path.string());
    const auto result = run(DASHBOARD, {}, {{"XML_OUTPUT_FILE", path.string()}});
    EXPECT_TRUE(result.exited_with(101));
    EXPECT_EQ(result.err, "error: XML_OUTPUT_FILE is `" + path.string() +
                              "`, a FIFO: should be a regular file or a character device\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".incomplete"));
  }
}

// A test that changes the working directory moves none of the files the run was given by
// relative paths.
TEST(BuildFarm, RelativePathsHoldWhenATestChangesDirectory) {
  const auto dir = test_support::scratch_dir("farm-chdir");
  test_support::ChildResult result;
  {
    const std::string exe = absolute_exe(PROCESS_END);
    const InFolder in_scratch(dir);
    result = run(exe, {"--include-ignored", "--exact", "changes_directory", "passes", "--logfile", "run.log"},
                 {{"XML_OUTPUT_FILE", "test.xml"},
                  {"TEST_SHARD_STATUS_FILE", "status"},
                  {"TEST_PREMATURE_EXIT_FILE", "premature"}});
  }
  EXPECT_TRUE(result.exited_with(0)) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "premature"));
  EXPECT_TRUE(std::filesystem::exists(dir / "status"));
  EXPECT_FALSE(std::filesystem::exists(dir / "test.xml.incomplete"));
  const std::string document = test_support::read_file(dir / "test.xml");
  expect_whole_document(document);
  EXPECT_NE(document.find("name=\"changes_directory\""), std::string::npos) << document;
  const std::string log = test_support::read_file(dir / "run.log");
  EXPECT_NE(log.find("ok changes_directory"), std::string::npos) << log;
  EXPECT_NE(log.find("ok passes"), std::string::npos) << log;
}

// A test of a fatal path forks a copy that aborts, crashes or is killed: the copy leaves the
// run's files alone, so the run's own document is the one whole file and the marker goes.
TEST(BuildFarm, ACopyThatDiesLeavesTheRunsFilesAlone) {
  SKIP_ON_WINDOWS("Windows has no fork");
#ifdef RUNNING_UNDER_SANITIZER
  GTEST_SKIP() << "sanitizers handle crashes themselves";
#endif
  const auto dir = test_support::scratch_dir("farm-fork");
  const auto xml = dir / "test.xml";
  const auto marker = dir / "premature";
  const auto result = run(PROCESS_END, {"--include-ignored", "--exact", "fork_whose_child_dies", "passes"},
                          {{"XML_OUTPUT_FILE", xml.string()},
                           {"TEST_PREMATURE_EXIT_FILE", marker.string()},
                           {"ASAN_OPTIONS", "detect_leaks=0"}});
  EXPECT_TRUE(result.exited_with(0)) << result.out << result.err;
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(std::filesystem::exists(xml.string() + ".incomplete"));
  const std::string document = test_support::read_file(xml);
  expect_whole_document(document);
  EXPECT_NE(document.find("name=\"fork_whose_child_dies\""), std::string::npos) << document;
}

TEST(BuildFarm, TestFilterComesBeforeTheCommandLinesFilters) {
  const auto only = run(DASHBOARD, {}, {{"TESTBRIDGE_TEST_ONLY", "url"}});
  EXPECT_EQ(reported(only.out).size(), 2U) << only.out;
  // A test is selected when either filter matches: the two for "url" and one more for "partial"
  // make three. If both had to match, there could be no more than two.
  const auto with_more = run(DASHBOARD, {"partial"}, {{"TESTBRIDGE_TEST_ONLY", "url"}});
  EXPECT_EQ(reported(with_more.out).size(), 3U) << with_more.out;
  const auto listing = run(DASHBOARD, {"--list"}, {{"TESTBRIDGE_TEST_ONLY", "url"}});
  EXPECT_NE(listing.out.find("\n2 tests, 0 benchmarks\n"), std::string::npos) << listing.out;
}

TEST(BuildFarm, PrematureExitFileStaysOnlyWhenTheProcessDies) {
  const auto dir = test_support::scratch_dir("farm-premature");
  const auto marker = dir / "premature";
  const struct {
    std::vector<std::string> args;
    // -1 means that the way the process ended is not compared, only whether the file is still
    // there.
    int status;
    bool stays;
  } cases[] = {
      {{"pass_first"}, 0, false},
      {{"check_fails"}, 101, false},
      {{"--ignored", "--exact", "abort_non_unwinding"}, -1, true},
      {{"--ignored", "--exact", "abort_calls_exit"}, 101, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    // A case that dies leaves its file behind. Without this removal, the file from the third case
    // would satisfy the fourth even if that run never wrote one.
    std::filesystem::remove(marker);
    const auto result = run(FIXTURE, c.args, {{"TEST_PREMATURE_EXIT_FILE", marker.string()}});
    // The second and fourth cases both end with 101, and only the file tells a run that finished
    // with a failure from a process that ended in the middle of a test.
    if (c.status >= 0) {
      EXPECT_TRUE(result.exited_with(c.status)) << result.err;
    }
    EXPECT_EQ(std::filesystem::exists(marker), c.stays);
  }
}

TEST(BuildFarm, BadShardValuesAreRefused) {
  const struct {
    // An empty optional leaves the variable unset in the child, which is how the last two rows
    // give one of the pair without the other. In the first row the index equals the total: three
    // shards have the indices 0 to 2, so 3 is the lowest one refused.
    std::optional<std::string> total, index;
    std::string message;
  } cases[] = {
      {"3", "3", "TEST_SHARD_INDEX is `3`, should be below TEST_TOTAL_SHARDS (`3`)."},
      {"0", "0", "TEST_TOTAL_SHARDS is `0`, should be a positive integer."},
      {"x", "0", "TEST_TOTAL_SHARDS is `x`, should be a positive integer."},
      {"3", "-1", "TEST_SHARD_INDEX is `-1`, should be a number."},
      {"3", std::nullopt, "TEST_TOTAL_SHARDS is `3`, but TEST_SHARD_INDEX is not set"},
      {std::nullopt, "1", "TEST_SHARD_INDEX is `1`, but TEST_TOTAL_SHARDS is not set"},
  };
  for (const auto& c : cases) {
    const auto result = run(DASHBOARD, {}, {{"TEST_TOTAL_SHARDS", c.total}, {"TEST_SHARD_INDEX", c.index}});
    // The whole of standard error is compared, so nothing may accompany the message, and the empty
    // standard output shows that the refusal comes before any report has begun.
    EXPECT_EQ(result.err, "error: " + c.message + "\n");
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.exited_with(101));
  }
}

TEST(BuildFarm, WithoutTheVariablesOrHomeNothingChanges) {
  // One thread keeps the report order the same in both runs. Times and thread ids still vary, so
  // they are masked before the comparison.
  const auto plain = run(DASHBOARD, {"--test-threads", "1"}, {});
  const auto homeless =
      run(DASHBOARD, {"--test-threads", "1"}, {{"HOME", std::nullopt}, {"XDG_DATA_HOME", std::nullopt}});
  EXPECT_TRUE(homeless.exited_with(0)) << homeless.err;
  EXPECT_EQ(test_support::mask_times_and_ids(homeless.out), test_support::mask_times_and_ids(plain.out));
  EXPECT_EQ(homeless.err, plain.err);
}

}  // namespace
