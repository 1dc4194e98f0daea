#pragma once
// Running a Benchmark body: measured in benchmark mode, or once as a plain test otherwise.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "testrun/model/test_case.hpp"

namespace testrun::runner {

// Handed to a benchmark function; the function calls iter() with the routine to measure.
class Bencher {
public:
  enum class Mode : std::uint8_t { Single, Measure };

  explicit Bencher(Mode mode) : mode_(mode) {}

  // Single mode: runs the routine once. Measure mode: runs it repeatedly and keeps the
  // per-iteration statistics. Only the first call counts in measure mode.
  void iter(const std::function<void()>& routine);

  // Bytes the routine processes per iteration; when not 0 the summary carries MB/s.
  std::uint64_t bytes = 0;

  // The statistics of the measured iter() call, if there was one.
  const std::optional<model::BenchSummary>& summary() const { return summary_; }

private:
  Mode mode_;
  std::optional<model::BenchSummary> summary_;
};

// Statistics of per-iteration times in nanoseconds (samples need not be sorted).
model::BenchSummary summarize_samples(std::vector<double> samples);

// Runs the benchmark function in measure mode; a body that never calls iter() gives an
// all-zero summary.
model::BenchSummary run_benchmark(const model::BenchFn& fn);

// Runs the benchmark function once without measuring (a benchmark run as a plain test).
void run_benchmark_once(const model::BenchFn& fn);

}  // namespace testrun::runner
