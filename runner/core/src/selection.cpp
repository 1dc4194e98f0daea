/*
 * Picks the cases to list or run and lays out the run. Listing stops after the name, panic and
 * ignore rules; a run also takes its shard's share, turns benchmarks into plain tests unless they
 * are to be measured, numbers the cases and may shuffle the tests. Sharding comes after the
 * filters, so the shares are dealt from selected cases alone.
 */
#include "testrun/core/internal/selection.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "testrun/core/bench.hpp"
#include "testrun/panic.hpp"

namespace testrun::core {
namespace {

bool any_matches(const std::vector<std::string>& patterns, std::string_view name, bool exact) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return name_matches(pattern, name, exact); });
}

bool is_benchmark(const model::TestCase& test) { return std::holds_alternative<model::Benchmark>(test.body); }

// A benchmark that runs as a plain test: its function once, without measuring.
void run_as_plain_test(model::TestCase& test) {
  // Taken out first, because assigning the new body destroys the Benchmark that holds the
  // function.
  model::BenchFn fn = std::get<model::Benchmark>(test.body).run;
  test.body = model::PlainTest{[fn = std::move(fn)]() -> std::optional<std::string> {
    run_benchmark_once(fn);
    return std::nullopt;
  }};
}

}  // namespace

// Without `exact`, "add" matches "math::add_two", and an empty pattern matches every name.
bool name_matches(std::string_view pattern, std::string_view name, bool exact) {
  if (exact) return pattern == name;
  return name.find(pattern) != std::string_view::npos;
}

namespace {

// No filters means all names pass, while a matching skip pattern drops a case even if a filter
// asked for it.
bool keeps(const model::RunSettings& settings, const model::TestCase& test) {
  if (!settings.filters.empty() && !any_matches(settings.filters, test.name, settings.exact)) return false;
  if (any_matches(settings.skip_patterns, test.name, settings.exact)) return false;
  if (settings.exclude_should_panic && !std::holds_alternative<model::NoPanic>(test.panic_expectation)) return false;
  if (settings.ignored_mode == model::IgnoredMode::Only && !test.ignore) return false;
  return true;
}

// Keeps the selected cases in their order (moved, never copied); when ignored tests are
// included, they run like any other.
void retain_selected(const model::RunSettings& settings, std::vector<model::TestCase>& cases) {
  std::erase_if(cases, [&](const model::TestCase& test) { return !keeps(settings, test); });
  if (settings.ignored_mode != model::IgnoredMode::Exclude) {
    for (model::TestCase& test : cases) test.ignore = false;
  }
}

// Deals the cases, in name order, round-robin to the shards and keeps this one's share, in
// the order the cases had: every selected test runs in exactly one shard.
void keep_share(const model::Shard& shard, std::vector<model::TestCase>& cases) {
  std::vector<std::size_t> by_name(cases.size());
  for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = i;
  // Stable, so cases sharing a name keep their relative order and shard processes given the same
  // list agree on the ranks.
  std::stable_sort(by_name.begin(), by_name.end(),
                   [&](std::size_t a, std::size_t b) { return cases[a].name < cases[b].name; });
  std::vector<bool> keep(cases.size());
  // Needs a nonzero total. For cases c, a, b and shard 0 of 2, the ranks are a 0, b 1, c 2: c and
  // a are kept, in that order.
  for (std::size_t rank = 0; rank < by_name.size(); ++rank) keep[by_name[rank]] = rank % shard.total == shard.index;
  std::size_t at = 0;
  // The counter is captured by reference, so copies the algorithm makes of the predicate still
  // share one position.
  std::erase_if(cases, [&](const model::TestCase&) { return !keep[at++]; });
}

}  // namespace

std::vector<model::TestCase> select_cases(const model::RunSettings& settings, std::span<const model::TestCase> cases) {
  std::vector<model::TestCase> selected(cases.begin(), cases.end());
  retain_selected(settings, selected);
  return selected;
}

// Nanoseconds since 1970; a clock set earlier panics, as a negative count would wrap to a huge
// seed.
std::uint64_t seed_from_time(std::chrono::system_clock::time_point now) {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
  if (since_epoch.count() < 0) {
    const std::chrono::duration<double> before = -since_epoch;
    testrun::panic("Failed to get system time: the system clock reads " + std::to_string(before.count()) +
                   "s before 1970-01-01 00:00:00 UTC");
  }
  return static_cast<std::uint64_t>(since_epoch.count());
}

RunPlan prepare_run(const model::RunSettings& settings, std::span<const model::TestCase> cases) {
  return prepare_run(settings, std::vector<model::TestCase>(cases.begin(), cases.end()));
}

RunPlan prepare_run(const model::RunSettings& settings, std::vector<model::TestCase>&& cases) {
  std::vector<model::TestCase> selected = std::move(cases);
  const std::size_t handed_in = selected.size();
  retain_selected(settings, selected);
  if (settings.shard) keep_share(*settings.shard, selected);

  RunPlan plan;
  // Covers cases lost to sharding too: of 10 handed in, 6 pass the filters and one of two shards
  // keeps 3, giving 7 here.
  plan.filtered_out = handed_in - selected.size();
  plan.selected_count = selected.size();

  model::TestId next_id = 0;
  plan.tests.reserve(selected.size());
  for (model::TestCase& test : selected) {
    // Converted before the kind is read again below, so these cases join the tests and get no
    // benchmark name fill.
    if (is_benchmark(test) && !settings.run_benchmarks) run_as_plain_test(test);
    const bool benchmark = is_benchmark(test);
    test.name_fill = benchmark ? model::NameFill::Right : model::NameFill::None;
    (benchmark ? plan.benchmarks : plan.tests).emplace_back(next_id++, std::move(test));
  }

  // A given seed wins and shuffles even without the shuffle flag. The seed used is kept in the
  // plan. Ids were dealt before this, so they follow the selected order, and benchmarks stay
  // unshuffled.
  if (settings.shuffle_seed) {
    plan.shuffle_seed = settings.shuffle_seed;
  } else if (settings.shuffle) {
    plan.shuffle_seed = seed_from_time(std::chrono::system_clock::now());
  }
  if (plan.shuffle_seed) shuffle_cases(*plan.shuffle_seed, plan.tests);
  return plan;
}

}  // namespace testrun::core
