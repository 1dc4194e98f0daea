#pragma once
// One test as the thread that runs it gets it.
#include <optional>

#include "testrun/checks/capture.hpp"
#include "testrun/core/internal/result_channel.hpp"
#include "testrun/model/settings.hpp"
#include "testrun/model/test_case.hpp"

namespace testrun::core {

// The test's record, read only: whoever started the test owns it, keeps it where it is
// until the result is in, and puts it into the result then. What the run says about running
// the test comes with it.
struct CaseJob {
  model::TestId id = 0;
  const model::TestCase& test;
  bool no_capture = false;
  std::optional<model::TimeLimits> time_limits;
  ResultSender sender;
  // The body is timed even without time limits (measures_run_times).
  bool timed = false;
  // The test's capture while it runs, for a thread that ends mid-test.
  checks::CaptureBuffer* capture = nullptr;
};

}  // namespace testrun::core
