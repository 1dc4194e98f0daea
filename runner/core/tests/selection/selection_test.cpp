/*
 * Checks which cases a run takes and in what order. select_cases is judged by the names and ignore
 * flags it returns, and prepare_run by its plan, which keeps tests and benchmarks apart and
 * carries ids, counts and the shuffle seed. seed_from_time is tested directly and also used to
 * bound the seed that a plan takes from the clock.
 */
#include "testrun/core/internal/selection.hpp"

#include <gtest/gtest.h>

#include "registry_fixture.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/core/bench.hpp"

namespace testrun::core {
namespace {

using testing::fake_case;
using testing::fake_registry;
using testing::names_of;
using testing::registered;

// The `exact` flag governs filters and skips alike: the prefix "dashboard_projection_maps" then
// selects nothing, and skipping "dashboard" removes nothing. An empty pattern is contained in
// every name, so as a filter it keeps all and as a skip it drops all, but under exact matching it
// equals none. Skips apply to what the filters kept: "dashboard" picks 1, 2 and 3, then "tests"
// drops 2 and 3.
TEST(Selection, FiltersSkipPatternsAndExactMatching) {
  struct Case {
    std::string what;
    std::vector<std::string> filters;
    std::vector<std::string> skips;
    bool exact;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"defaults", {}, {}, false, registered({1, 2, 3, 4, 5})},
      {"substring", {"missing"}, {}, false, registered({2, 3})},
      {"any filter", {"urls", "maps"}, {}, false, registered({1, 5})},
      {"exact name", {"dashboard_projection_maps_snapshot_fields"}, {}, true, registered({1})},
      {"exact prefix", {"dashboard_projection_maps"}, {}, true, {}},
      {"filter then skip", {"dashboard"}, {"tests"}, false, registered({1})},
      {"exact skip", {}, {"dashboard"}, true, registered({1, 2, 3, 4, 5})},
      {"empty filter", {""}, {}, false, registered({1, 2, 3, 4, 5})},
      {"empty skip", {}, {""}, false, {}},
      {"exact empty filter", {""}, {}, true, {}},
      {"case-sensitive", {"Dashboard"}, {}, false, {}},
      {"skip one", {}, {"returns"}, false, registered({1, 2, 3, 4})},
  };
  for (const auto& c : cases) {
    model::RunSettings settings;
    settings.filters = c.filters;
    settings.skip_patterns = c.skips;
    settings.exact = c.exact;
    const auto selected = select_cases(settings, fake_registry());
    EXPECT_EQ(names_of(selected), c.expected) << c.what;
    const RunPlan plan = prepare_run(settings, fake_registry());
    // The 5 is the size of the fake registry: "missing" keeps 2 cases, so 3 are counted as
    // filtered out.
    EXPECT_EQ(plan.filtered_out, 5 - c.expected.size()) << c.what;
    EXPECT_EQ(plan.selected_count, c.expected.size()) << c.what;
    EXPECT_EQ(names_of(plan.tests), c.expected) << c.what;
  }
}

TEST(Selection, MatchesRegisteredBytesNotNormalisedText) {
  // "é" precomposed in the name, decomposed in the filter: different bytes, no match.
  const std::vector<model::TestCase> cases = {fake_case("caf\xC3\xA9_test")};
  model::RunSettings settings;
  settings.filters = {"cafe\xCC\x81"};
  EXPECT_TRUE(select_cases(settings, cases).empty());
  // These are the bytes as registered, so a filter may match in the middle of the name, starting
  // at a multi-byte character.
  settings.filters = {"\xC3\xA9_"};
  EXPECT_EQ(select_cases(settings, cases).size(), 1U);
}

// Cases a and d are ignored, c and d expect a panic. Exclude still selects ignored cases but
// leaves them flagged, Include clears the flags, and Only keeps just the ignored ones and clears
// theirs. Excluding should-panic cases drops both kinds of expectation, c and d, whatever the
// mode, so combined with Only it leaves a alone.
TEST(Selection, ShouldPanicAndIgnoredModes) {
  std::vector<model::TestCase> cases = {fake_case("a"), fake_case("b"), fake_case("c"), fake_case("d")};
  cases[0].ignore = true;
  cases[2].panic_expectation = model::MustPanic{};
  cases[3].panic_expectation = model::MustPanicWith{"x"};
  cases[3].ignore = true;

  struct Case {
    model::IgnoredMode mode;
    bool exclude_should_panic;
    std::vector<std::string> names;
    std::vector<bool> ignore_flags;
  };
  const Case table[] = {
      {model::IgnoredMode::Exclude, false, {"a", "b", "c", "d"}, {true, false, false, true}},
      {model::IgnoredMode::Include, false, {"a", "b", "c", "d"}, {false, false, false, false}},
      {model::IgnoredMode::Only, false, {"a", "d"}, {false, false}},
      {model::IgnoredMode::Exclude, true, {"a", "b"}, {true, false}},
      {model::IgnoredMode::Only, true, {"a"}, {false}},
  };
  for (const auto& c : table) {
    model::RunSettings settings;
    settings.ignored_mode = c.mode;
    settings.exclude_should_panic = c.exclude_should_panic;
    const auto selected = select_cases(settings, cases);
    EXPECT_EQ(names_of(selected), c.names);
    std::vector<bool> flags;
    for (const auto& t : selected) flags.push_back(t.ignore);
    EXPECT_EQ(flags, c.ignore_flags);
  }

  // Only, with nothing marked ignored: an empty run with everything filtered out.
  model::RunSettings only;
  only.ignored_mode = model::IgnoredMode::Only;
  const RunPlan plan = prepare_run(only, fake_registry());
  EXPECT_EQ(plan.selected_count, 0U);
  EXPECT_EQ(plan.filtered_out, 5U);
  EXPECT_TRUE(plan.tests.empty());
}

// Counts iterations, not calls of the body, since the increment sits inside iter. The caller's
// runs is held by reference and must outlive the case and every plan made from it.
model::TestCase fake_benchmark(std::string name, int& runs) {
  model::TestCase test = fake_case(std::move(name));
  test.body = model::Benchmark{[&runs](Bencher& b) { b.iter([&runs] { ++runs; }); }};
  return test;
}

// Without run_benchmarks the benchmark y becomes a plain test and keeps its place between x and z.
// With it the plan is split, but selected_count still covers both lists.
TEST(PrepareRun, BenchmarksRunOnceAsPlainTestsUnlessBenchmarksRun) {
  int runs = 0;
  const std::vector<model::TestCase> cases = {fake_case("x"), fake_benchmark("y", runs), fake_case("z")};

  model::RunSettings settings;
  RunPlan plan = prepare_run(settings, cases);
  ASSERT_EQ(plan.tests.size(), 3U);
  EXPECT_TRUE(plan.benchmarks.empty());
  EXPECT_EQ(plan.selected_count, 3U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(plan.tests[i].id, i);
    EXPECT_EQ(plan.tests[i].test.name_fill, model::NameFill::None);
    EXPECT_TRUE(std::holds_alternative<model::PlainTest>(plan.tests[i].test.body));
  }
  // Running the converted body performs a single iteration and reports a pass.
  EXPECT_EQ(std::get<model::PlainTest>(plan.tests[1].test.body).run(), std::nullopt);
  EXPECT_EQ(runs, 1);

  settings.run_benchmarks = true;
  plan = prepare_run(settings, cases);
  ASSERT_EQ(plan.tests.size(), 2U);
  ASSERT_EQ(plan.benchmarks.size(), 1U);
  EXPECT_EQ(plan.selected_count, 3U);
  // Ids are given before the split, so they show the place in the selected list: the tests keep 0
  // and 2 and the benchmark has 1. They can't be used as indexes into either list.
  EXPECT_EQ(plan.tests[0].id, 0U);
  EXPECT_EQ(plan.tests[1].id, 2U);
  EXPECT_EQ(plan.benchmarks[0].id, 1U);
  // Only the entry in the benchmark list asks for filled names; a benchmark run as a test got None
  // above.
  EXPECT_EQ(plan.benchmarks[0].test.name_fill, model::NameFill::Right);
  EXPECT_EQ(plan.tests[1].test.name_fill, model::NameFill::None);
  EXPECT_TRUE(std::holds_alternative<model::Benchmark>(plan.benchmarks[0].test.body));
}

TEST(PrepareRun, SeedFromSettingsShufflesTestsButNeverBenchmarks) {
  model::RunSettings settings;
  RunPlan plan = prepare_run(settings, fake_registry());
  EXPECT_FALSE(plan.shuffle_seed);
  EXPECT_EQ(names_of(plan.tests), registered({1, 2, 3, 4, 5}));

  // An explicit seed shuffles even without `shuffle`; the ids travel with their cases.
  settings.shuffle_seed = 42;
  plan = prepare_run(settings, fake_registry());
  EXPECT_EQ(plan.shuffle_seed, 42U);
  EXPECT_EQ(names_of(plan.tests), registered({3, 5, 2, 4, 1}));
  std::vector<model::TestId> ids;
  for (const auto& t : plan.tests) ids.push_back(t.id);
  // Ids count from 0 and the positions above from 1, so the test at position 3 comes first with id
  // 2.
  EXPECT_EQ(ids, (std::vector<model::TestId>{2, 4, 1, 3, 0}));

  int runs = 0;
  std::vector<model::TestCase> benches;
  for (const auto& name : testing::NAMES) benches.push_back(fake_benchmark(name, runs));
  settings.run_benchmarks = true;
  // The same seed of 42 that reordered the tests leaves the benchmarks in registry order.
  plan = prepare_run(settings, benches);
  EXPECT_TRUE(plan.tests.empty());
  EXPECT_EQ(names_of(plan.benchmarks), registered({1, 2, 3, 4, 5}));
}

// The exact seed can't be predicted, so it is bracketed by clock readings taken before and after.
// Equality is allowed, since a coarse clock may return the same reading twice; the check relies on
// the clock not being set back in between.
TEST(PrepareRun, ShuffleWithoutSeedTakesTheSystemClock) {
  model::RunSettings settings;
  settings.shuffle = true;
  const auto before = seed_from_time(std::chrono::system_clock::now());
  const RunPlan plan = prepare_run(settings, fake_registry());
  const auto after = seed_from_time(std::chrono::system_clock::now());
  ASSERT_TRUE(plan.shuffle_seed);
  EXPECT_GE(*plan.shuffle_seed, before);
  EXPECT_LE(*plan.shuffle_seed, after);
}

TEST(PrepareRun, SeedIsNanosecondsSince1970AndAClockBeforeThatPanics) {
  using std::chrono::nanoseconds;
  using std::chrono::system_clock;
  EXPECT_EQ(seed_from_time(system_clock::time_point(nanoseconds(0))), 0U);
  EXPECT_EQ(seed_from_time(system_clock::time_point(nanoseconds(1'700'000'000'123'456'789))),
            1'700'000'000'123'456'789U);
  try {
    // One and a half seconds before 1970; an unsigned seed has no value for it.
    seed_from_time(system_clock::time_point(nanoseconds(-1'500'000'000)));
    ADD_FAILURE() << "no panic";
  } catch (const testrun::Panic& panic) {
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(testrun::checks::panic_text(panic).rfind("Failed to get system time: ", 0), 0U)
        << testrun::checks::panic_text(panic);
    // The prefix is 27 characters long, so a longer text means that some detail follows it.
    EXPECT_GT(testrun::checks::panic_text(panic).size(), 27U);
  }
}

}  // namespace
}  // namespace testrun::core
