#pragma once
// Running one test on the calling thread: its output routed into the capture, its body
// timed when asked, its verdict settled and its one result sent.
#include <memory>

#include "testrun/checks/capture.hpp"
#include "testrun/core/internal/case_job.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// Runs the body with output capture (unless no_capture), times it when time limits are
// given or the job asks for it, settles the verdict and sends exactly one CompletedTest,
// without the record. The job stays where the caller keeps it, for a thread that ends
// mid-test; a null buffer means a fresh one. Panics when the receiver is gone.
void execute_job(CaseJob& job, std::shared_ptr<checks::CaptureBuffer> buffer);

// As execute_job, for a benchmark measured as one: a Passed verdict becomes Measured.
void execute_benchmark_job(CaseJob& job, std::shared_ptr<checks::CaptureBuffer> buffer, const model::Benchmark& bench);

// As execute_job, with a fresh buffer.
void execute_case(CaseJob job);

}  // namespace testrun::core
