/*
 * Derives two yes-or-no answers from the run settings: whether to use colour, and whether run
 * times must be measured.
 */
#include "testrun/model/settings.hpp"

#include "testrun/platform/standard_streams.hpp"

namespace testrun::model {

bool color_enabled(const RunSettings& settings) {
  switch (settings.color) {
    case ColorChoice::Always:
      return true;
    case ColorChoice::Never:
      return false;
    case ColorChoice::Auto:
      break;
  }
  // An explicit choice has already returned, so the terminal matters only for Auto.
  return !settings.no_capture && platform::stdout_is_terminal();
}

bool measures_run_times(const RunSettings& settings) {
  return settings.time_limits || settings.junit_file ||
         (settings.format == ReportFormat::Junit && settings.junit_form == JunitForm::Ci);
}

}  // namespace testrun::model
