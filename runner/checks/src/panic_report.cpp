#include "testrun/checks/panic_report.hpp"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "testrun/checks/capture.hpp"
#include "testrun/checks/position_text.hpp"
#include "testrun/platform/backtrace.hpp"
#include "testrun/platform/environment.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/platform/thread_identity.hpp"

namespace testrun::checks {
namespace {

// Keeps concurrent reports apart and remembers whether the backtrace note was given.
// Allocated once and never destroyed: worker threads may still panic while the main
// thread ends the process.
struct ReportState {
  std::mutex mutex;
  std::atomic<bool> first_report{true};
};

ReportState& report_state() {
  static ReportState* instance = new ReportState;
  return *instance;
}

// Where one report goes: the routed capture buffer or standard error.
class ReportOutput {
public:
  explicit ReportOutput(CaptureBuffer* buffer) : buffer_(buffer) {}
  void write(std::string_view bytes) const {
    if (buffer_ != nullptr) {
      buffer_->append(bytes);
    } else {
      platform::write_to_standard_error(bytes);
    }
  }

private:
  CaptureBuffer* buffer_;
};

void write_frames(const ReportOutput& out, BacktraceStyle style) {
  // capture_backtrace's caller chain here: write_frames <- write_panic_report <- hook
  // wrappers <- panic, and report_check_failure for a check. Frames up to those belong to
  // the machinery, and from call_with_short_backtrace on to the runner.
  std::vector<platform::StackFrame> frames = platform::capture_backtrace();
  if (style == BacktraceStyle::Short) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::string& function = frames[i].function;
      if (function.rfind("testrun::panic(", 0) == 0 ||
          function.rfind("testrun::checks::report_check_failure(", 0) == 0) {
        first = i + 1;
      }
    }
    std::size_t last = frames.size();
    for (std::size_t i = first; i < frames.size(); ++i) {
      if (frames[i].function.rfind("testrun::checks::call_with_short_backtrace(", 0) == 0) {
        last = i;
        break;
      }
    }
    frames = std::vector<platform::StackFrame>(frames.begin() + static_cast<std::ptrdiff_t>(first),
                                               frames.begin() + static_cast<std::ptrdiff_t>(last));
  }
  std::string text;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    char index[32];
    std::snprintf(index, sizeof index, "%4zu: ", i);
    text += index;
    if (style == BacktraceStyle::Full) {
      char address[32];
      std::snprintf(address, sizeof address, "0x%016llx - ", static_cast<unsigned long long>(frames[i].address));
      text += address;
    }
    text += frames[i].function.empty() ? "<unknown>" : frames[i].function;
    text += '\n';
  }
  out.write(text);
}

}  // namespace

std::string current_thread_display_name() {
  if (auto name = platform::current_thread_name()) return std::string(*name);
  if (platform::is_main_thread()) return "main";
  return "<unnamed>";
}

BacktraceStyle parse_backtrace_style(std::optional<std::string_view> value) {
  if (!value || *value == "0") return BacktraceStyle::Off;
  if (*value == "full") return BacktraceStyle::Full;
  return BacktraceStyle::Short;
}

BacktraceStyle process_backtrace_style() {
  static const BacktraceStyle style = [] {
    const std::optional<std::string> value = platform::env_var("TESTRUN_BACKTRACE");
    return parse_backtrace_style(value ? std::optional<std::string_view>(*value) : std::nullopt);
  }();
  return style;
}

void write_panic_report(const PanicInfo& info) {
  const BacktraceStyle style = thread_panic_count() >= 2 ? BacktraceStyle::Full : process_backtrace_style();
  const std::string name = current_thread_display_name();
  const std::uint64_t id = platform::current_thread_id();
  CaptureBuffer* const capture = current_output_capture();
  const ReportOutput out(capture);

  const std::string id_text = decimal_text(id);
  const std::string line_text = decimal_text(info.location.line);
  const std::string column_text = decimal_text(info.location.column);

  // The console lock comes before the report lock, as on the abort path (which holds the
  // console for good and then reports): the other order could leave both waiting forever.
  std::optional<platform::ConsoleLock> console;
  if (capture == nullptr) console.emplace();
  std::lock_guard<std::mutex> lock(report_state().mutex);
  const std::string_view pieces[] = {
      "\nthread '", name,  "' (",        id_text, ") panicked at ", info.location.file, ":", line_text, ":",
      column_text,  ":\n", info.message, "\n"};
  // Assembled first so that one write carries header and message when they fit.
  char buffer[512];
  std::size_t used = 0;
  bool fits = true;
  for (std::string_view piece : pieces) {
    if (piece.size() > sizeof buffer - used) {
      fits = false;
      break;
    }
    std::memcpy(buffer + used, piece.data(), piece.size());
    used += piece.size();
  }
  if (fits) {
    out.write(std::string_view(buffer, used));
  } else {
    for (std::string_view piece : pieces) out.write(piece);
  }

  switch (style) {
    case BacktraceStyle::Off:
      if (report_state().first_report.exchange(false)) {
        out.write("note: run with `TESTRUN_BACKTRACE=1` environment variable to display a backtrace\n");
      }
      break;
    case BacktraceStyle::Short:
      out.write("stack backtrace:\n");
      write_frames(out, style);
      out.write("note: Some details are omitted, run with `TESTRUN_BACKTRACE=full` for a verbose backtrace.\n");
      break;
    case BacktraceStyle::Full:
      out.write("stack backtrace:\n");
      write_frames(out, style);
      break;
  }
}

}  // namespace testrun::checks
