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

namespace {

const std::string FIXTURE = FIXTURE_TESTS_EXE;
const std::string DASHBOARD = DASHBOARD_TESTS_EXE;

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

TEST(BuildFarm, JunitFileThatCannotBeWrittenIsAnIoError) {
  const auto result = run(DASHBOARD, {}, {{"XML_OUTPUT_FILE", "/nonexistent-dir/test.xml"}});
  EXPECT_TRUE(result.exited_with(101));
  // Finding the text at position 0 makes this a prefix check; the reason that follows comes from
  // the system and is left open.
  EXPECT_EQ(result.err.rfind("error: io error when listing tests: ", 0), 0U) << result.err;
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
