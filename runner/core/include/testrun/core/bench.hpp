#pragma once
// Running a Benchmark body: measured in benchmark mode, or once as a plain test otherwise.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "testrun/bencher.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// Statistics of per-iteration times in nanoseconds (samples need not be sorted).
model::BenchSummary summarize_samples(std::vector<double> samples);

// Runs the benchmark function in measure mode; a body that never calls iter() gives an
// all-zero summary.
model::BenchSummary run_benchmark(const model::BenchFn& fn);

// Runs the benchmark function once without measuring (a benchmark run as a plain test).
void run_benchmark_once(const model::BenchFn& fn);

}  // namespace testrun::core
