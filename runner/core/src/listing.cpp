/*
 * Lists the selected cases instead of running them. Each case goes to the report sink and, when a
 * log file is set, to the log as well, while the totals build up for the closing call. The first
 * error ends the listing at once, so the sink then gets no closing call.
 */
#include "testrun/core/internal/listing.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "testrun/core/internal/selection.hpp"
#include "testrun/reports/run_log.hpp"
#include "testrun/reports/sink_factory.hpp"

namespace testrun::core {

platform::IoStatus list_cases(const model::RunSettings& settings, std::span<const model::TestCase> cases,
                              std::unique_ptr<terminal::Terminal> terminal) {
  const auto sink = reports::make_listing_sink(settings, std::move(terminal));
  return list_cases(settings, cases, *sink);
}

platform::IoStatus list_cases(const model::RunSettings& settings, std::span<const model::TestCase> cases,
                              reports::ReportSink& sink) {
  std::optional<platform::OutputFile> log;
  if (settings.log_file) {
    // Created before the sink is told anything, so a log that cannot be opened fails with no
    // listing begun.
    auto created = platform::OutputFile::create(settings.log_file->string());
    if (!created) return std::move(created.error());
    log = std::move(*created);
  }

  if (auto error = sink.begin_discovery()) return error;
  reports::DiscoveryCounts counts;
  // Registry order: no benchmark conversion and no shuffle, whatever the settings say.
  for (const model::TestCase& test : select_cases(settings, cases)) {
    const bool benchmark = std::holds_alternative<model::Benchmark>(test.body);
    const std::string_view kind = benchmark ? "benchmark" : "test";
    ++(benchmark ? counts.benchmarks : counts.tests);
    // Counted on top of its kind: an ignored benchmark adds one to both totals.
    if (test.ignore) ++counts.ignored;
    if (auto error = sink.report_discovered(test, kind)) return error;
    if (log) {
      if (auto error = reports::write_listing_log_line(*log, test, kind)) return error;
    }
  }
  return sink.end_discovery(counts);
}

}  // namespace testrun::core
