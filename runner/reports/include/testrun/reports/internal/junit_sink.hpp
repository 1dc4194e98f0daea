#pragma once
// The JUnit XML report for build servers. The suite element carries the totals, so the
// declaration is written when the run begins, each result's element is kept as text, and
// the rest of the one-line document is written when the run ends.
//
// Two forms. Specified: the document of dashboard_projection_tests, fixed to the letter.
// Ci: what CI servers' JUnit readers expect of it: every selected test is a testcase (an
// ignored one with <skipped message="{reason}"/>), every failure carries its first line as
// message and its whole text as content, and times are the measured ones (CompletedTest's
// run_time) with the run's time on the suites.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/model/settings.hpp"
#include "testrun/reports/internal/junit_texts.hpp"
#include "testrun/reports/report_sink.hpp"
#include "testrun/terminal/terminal.hpp"

namespace testrun::reports {

// How the sink writes its document.
struct JunitOptions {
  model::JunitForm form = model::JunitForm::Specified;
};

class JunitSink final : public ReportSink {
public:
  // The sink owns its terminal (never null); colours are never switched.
  explicit JunitSink(std::unique_ptr<terminal::Terminal> terminal, JunitOptions options = {});

  // Listing is not supported by this format: each returns an error whose text is
  // "not yet implemented!" and writes nothing.
  platform::IoStatus begin_discovery() override;
  platform::IoStatus report_discovered(const model::TestCase& test, std::string_view kind) override;
  platform::IoStatus end_discovery(const DiscoveryCounts& counts) override;

  // Writes the XML declaration only.
  platform::IoStatus begin_run(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override;
  // Keeps the result's element (in the Specified form none for a test marked ignored);
  // writes nothing.
  platform::IoStatus report_result(const model::CompletedTest& completed, const model::RunTally& tally) override;
  // Writes the rest of the document with the kept elements, which it consumes.
  platform::Expected<bool, platform::IoError> end_run(const model::RunTally& tally) override;
  // Writes <report total_time="…" compilation_time="…"></report> and a line feed.
  platform::IoStatus report_merged_times(double total_seconds, double compilation_seconds) override;

  // The elements kept so far. The text stays valid and unchanged until end_run, even as
  // more results come, so a signal handler may read it.
  std::string_view elements() const { return testcases_; }

private:
  platform::IoStatus emit(const std::string& text);
  void keep_element(std::string_view element);

  std::unique_ptr<terminal::Terminal> terminal_;
  JunitOptions options_;
  // The <testcase> elements so far, in result order: only their text is needed, and it is
  // far smaller than the results themselves.
  std::string testcases_;
  // Earlier storage of testcases_, kept until end_run (see elements()).
  std::vector<std::string> retired_;
};

}  // namespace testrun::reports
