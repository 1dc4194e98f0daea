#include "testrun/core/bench.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace testrun::core {
namespace {

using Clock = std::chrono::steady_clock;

// Interpolates linearly between the two nearest ranks; the input must be sorted and not empty,
// since size() - 1 would wrap. With 50 samples, pct 25 gives rank 12.25, so the result lies a
// quarter of the way from sorted[12] to sorted[13].
double percentile(const std::vector<double>& sorted, double pct) {
  if (sorted.size() == 1) return sorted.front();
  const double rank = pct / 100.0 * static_cast<double>(sorted.size() - 1);
  const auto lower = static_cast<std::size_t>(std::floor(rank));
  const double fraction = rank - static_cast<double>(lower);
  if (lower + 1 >= sorted.size()) return sorted.back();
  return sorted[lower] + (sorted[lower + 1] - sorted[lower]) * fraction;
}

// Nanoseconds per iteration of `iterations` back-to-back calls.
double time_batch(void (*call)(void*), void* routine, std::uint64_t iterations) {
  const auto start = Clock::now();
  for (std::uint64_t i = 0; i < iterations; ++i) call(routine);
  const auto elapsed = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  return elapsed / static_cast<double>(iterations);
}

}  // namespace

model::BenchSummary summarize_samples(std::vector<double> samples) {
  model::BenchSummary s;
  if (samples.empty()) return s;
  std::sort(samples.begin(), samples.end());
  const double n = static_cast<double>(samples.size());
  for (double v : samples) s.sum += v;
  s.min = samples.front();
  s.max = samples.back();
  s.mean = s.sum / n;
  s.median = percentile(samples, 50);
  if (samples.size() > 1) {
    double squares = 0;
    for (double v : samples) squares += (v - s.mean) * (v - s.mean);
    s.var = squares / (n - 1);
  }
  s.std_dev = std::sqrt(s.var);
  s.std_dev_pct = s.mean == 0 ? 0 : s.std_dev / s.mean * 100;
  std::vector<double> deviations;
  deviations.reserve(samples.size());
  for (double v : samples) deviations.push_back(std::abs(v - s.median));
  std::sort(deviations.begin(), deviations.end());
  // 1.4826 scales the median absolute deviation to the standard deviation of a normal law.
  s.median_abs_dev = percentile(deviations, 50) * 1.4826;
  s.median_abs_dev_pct = s.median == 0 ? 0 : s.median_abs_dev / s.median * 100;
  s.quartile_1 = percentile(samples, 25);
  s.quartile_2 = s.median;
  s.quartile_3 = percentile(samples, 75);
  s.iqr = s.quartile_3 - s.quartile_1;
  return s;
}

}  // namespace testrun::core

// The public benchmark handle, defined beside the measurement it runs.
namespace testrun {

Bencher::~Bencher() { delete summary_; }

void Bencher::iter_erased(void (*call)(void*), void* routine) {
  if (mode_ == Mode::Single) {
    call(routine);
    return;
  }
  if (summary_) return;
  // Grow the batch until one batch takes about a millisecond, then take 50 samples; the
  // whole measurement stays well under a second even for slow routines.
  std::uint64_t iterations = 1;
  const double target_ns = 1e6;
  double per_iter = core::time_batch(call, routine, iterations);
  while (per_iter * static_cast<double>(iterations) < target_ns && iterations < (1ULL << 30)) {
    iterations *= 2;
    per_iter = core::time_batch(call, routine, iterations);
  }
  std::vector<double> samples;
  const auto budget_end = core::Clock::now() + std::chrono::milliseconds(300);
  for (int i = 0; i < 50 && (i < 5 || core::Clock::now() < budget_end); ++i) {
    samples.push_back(core::time_batch(call, routine, iterations));
  }
  model::BenchSummary summary = core::summarize_samples(std::move(samples));
  if (bytes != 0 && summary.median > 0) {
    // bytes per nanosecond is gigabytes per second; the summary wants megabytes.
    summary.mb_s = static_cast<std::uint64_t>(static_cast<double>(bytes) * 1000.0 / summary.median);
  }
  summary_ = new model::BenchSummary(summary);
}

}  // namespace testrun

namespace testrun::core {

model::BenchSummary run_benchmark(const model::BenchFn& fn) {
  Bencher bencher(Bencher::Mode::Measure);
  if (fn) fn(bencher);
  return bencher.summary() != nullptr ? *bencher.summary() : model::BenchSummary{};
}

void run_benchmark_once(const model::BenchFn& fn) {
  Bencher bencher(Bencher::Mode::Single);
  if (fn) fn(bencher);
}

}  // namespace testrun::core
