// project_snapshots over 100,000 snapshots shaped like the registered cases' fixtures,
// without avatar keys (pure projection) and with them (one file-system probe per card), in
// one call, and in batches the size of a dashboard page with the cards released each time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "app/dashboard/projection.hpp"
#include "app/dashboard/records.hpp"
#include "testrun/platform/environment.hpp"
#include "testrun/platform/internal/resource_usage.hpp"

namespace {

using app::dashboard::OrderNote;
using app::dashboard::OrderSnapshot;
using app::dashboard::TimePoint;

constexpr std::size_t SNAPSHOTS = 100'000;
// Avatar keys cycle through this many names; every other one has a cached image.
constexpr std::size_t AVATAR_KEYS = 64;

TimePoint at(long long seconds) { return TimePoint{} + std::chrono::seconds(seconds); }

std::vector<OrderSnapshot> make_snapshots(bool with_avatar) {
  std::vector<OrderSnapshot> snapshots;
  snapshots.reserve(SNAPSHOTS);
  for (std::size_t i = 0; i < SNAPSHOTS; ++i) {
    OrderSnapshot s;
    s.id = "r-" + std::to_string(i);
    s.customer_name = (i % 3 == 0) ? "Morgan" : "émilie";
    s.contact_handle = "morgan" + std::to_string(i % 100);
    if (with_avatar) s.avatar_key = "avatar-" + std::to_string(i % AVATAR_KEYS);
    s.shopify_customer_id = "cust-" + std::to_string(i);
    if (i % 2 == 0) s.shopify_order_id = "ord-" + std::to_string(i);
    s.shipping_status = (i % 4 == 0) ? "Shipped" : "In Transit";
    s.status_date = "2026-02-27";
    s.items = {"Hoodie", "Mug"};
    if (i % 5 != 0) s.notes = {OrderNote{"2026-02-27", "  Packed and waiting pickup  "}};
    s.partial_payload = (i % 7 == 0);
    s.captured_at = at(100 + static_cast<long long>(i % 50'000));
    snapshots.push_back(std::move(s));
  }
  return snapshots;
}

// A data directory of our own, so the probe finds half of the keys and the user's real
// cache plays no part.
void prepare_avatar_cache() {
  static const bool done = [] {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "projection-bench-data";
    const std::filesystem::path avatars = root / "Corvane" / "avatars";
    std::filesystem::create_directories(avatars);
    for (std::size_t k = 0; k < AVATAR_KEYS; k += 2) {
      std::ofstream(avatars / ("avatar-" + std::to_string(k) + ".png")) << "png";
    }
    testrun::platform::set_env_var("XDG_DATA_HOME", root.string());
    return true;
  }();
  (void)done;
}

long minor_faults() { return static_cast<long>(testrun::platform::process_resource_usage().minor_page_faults); }

void count_cards(benchmark::State& state, std::size_t per_iteration) {
  const double cards = static_cast<double>(state.iterations()) * static_cast<double>(per_iteration);
  state.SetItemsProcessed(static_cast<benchmark::IterationCount>(cards));
  state.counters["cards_per_second"] = benchmark::Counter(cards, benchmark::Counter::kIsRate);
}

void project(benchmark::State& state, bool with_avatar) {
  if (with_avatar) prepare_avatar_cache();
  const std::vector<OrderSnapshot> snapshots = make_snapshots(with_avatar);
  const TimePoint now = at(43'300);
  long faults = 0;
  for (auto _ : state) {
    const long faults_before = minor_faults();
    std::vector<app::dashboard::DashboardCard> cards =
        app::dashboard::project_snapshots(snapshots, "corvane-store", now);
    benchmark::DoNotOptimize(cards.data());
    benchmark::ClobberMemory();
    faults += minor_faults() - faults_before;
    // Releasing the cards is the caller's business, not the projection's.
    state.PauseTiming();
    cards = {};
    state.ResumeTiming();
  }
  count_cards(state, SNAPSHOTS);
  state.counters["page_faults_per_call"] =
      benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// The same snapshots in calls of state.range(0) each, every batch's cards released inside
// the timed region: projection and release together, at sizes a dashboard shows.
void BM_project_snapshots_in_batches(benchmark::State& state) {
  const std::vector<OrderSnapshot> snapshots = make_snapshots(false);
  const TimePoint now = at(43'300);
  const auto batch = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    for (std::size_t first = 0; first < snapshots.size(); first += batch) {
      const std::vector<app::dashboard::DashboardCard> cards = app::dashboard::project_snapshots(
          std::span(snapshots).subspan(first, std::min(batch, snapshots.size() - first)), "corvane-store", now);
      benchmark::DoNotOptimize(cards.data());
    }
  }
  count_cards(state, SNAPSHOTS);
}

void BM_project_snapshots_without_avatar(benchmark::State& state) { project(state, false); }
void BM_project_snapshots_with_avatar(benchmark::State& state) { project(state, true); }

BENCHMARK(BM_project_snapshots_without_avatar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_project_snapshots_with_avatar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_project_snapshots_in_batches)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
