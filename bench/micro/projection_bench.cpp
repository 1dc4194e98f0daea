// project_snapshots over 100,000 snapshots shaped like the registered cases' fixtures,
// without avatar keys (pure projection) and with them (one file-system probe per card).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/dashboard/projection.hpp"
#include "app/dashboard/records.hpp"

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
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    return true;
  }();
  (void)done;
}

void project(benchmark::State& state, bool with_avatar) {
  if (with_avatar) prepare_avatar_cache();
  const std::vector<OrderSnapshot> snapshots = make_snapshots(with_avatar);
  const TimePoint now = at(43'300);
  for (auto _ : state) {
    std::vector<app::dashboard::DashboardCard> cards =
        app::dashboard::project_snapshots(snapshots, "corvane-store", now);
    benchmark::DoNotOptimize(cards.data());
    benchmark::ClobberMemory();
    // Releasing the cards is the caller's business, not the projection's.
    state.PauseTiming();
    cards = {};
    state.ResumeTiming();
  }
  const auto cards = state.iterations() * static_cast<benchmark::IterationCount>(SNAPSHOTS);
  state.SetItemsProcessed(cards);
  state.counters["cards_per_second"] = benchmark::Counter(static_cast<double>(cards), benchmark::Counter::kIsRate);
}

void BM_project_snapshots_without_avatar(benchmark::State& state) { project(state, false); }
void BM_project_snapshots_with_avatar(benchmark::State& state) { project(state, true); }

BENCHMARK(BM_project_snapshots_without_avatar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_project_snapshots_with_avatar)->Unit(benchmark::kMillisecond);

}  // namespace
