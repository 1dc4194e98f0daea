#pragma once
// The JUnit file a build farm collects (XML_OUTPUT_FILE): always a whole document at its
// path, also when the run is cut short.
#include <filesystem>
#include <memory>

#include "testrun/platform/expected.hpp"
#include "testrun/platform/io_error.hpp"
#include "testrun/reports/report_sink.hpp"

namespace testrun::reports {

// A JUnit sink of its own file at path, beside whatever the run shows on standard output.
// The document goes to a staged file, moved to the path when the run ends; until then a
// crash, an abort, a fatal signal or an error that stops the run leaves at the path a
// document of the results that had finished, which says that the run was cut short.
[[nodiscard]] platform::Expected<std::unique_ptr<ReportSink>, platform::IoError> make_junit_file_sink(
    const std::filesystem::path& path);

}  // namespace testrun::reports
