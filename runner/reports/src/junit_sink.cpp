#include "testrun/reports/internal/junit_sink.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "testrun/reports/internal/format.hpp"
#include "testrun/reports/internal/xml_writer.hpp"
#include "testrun/text/unicode.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::reports {
namespace {

std::string trim_white_space(std::string_view bytes) {
  const std::string text = text::lossy_utf8(bytes);
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (!text::is_white_space(text::next_scalar(text, i))) {
      if (begin == text.size()) begin = start;
      end = i;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string();
}

// Splits at every non-overlapping occurrence of the separator, scanning left to right.
std::vector<std::string_view> split_all(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) break;
    parts.push_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  parts.push_back(text.substr(pos));
  return parts;
}

platform::IoError not_implemented() {
  return platform::IoError{std::make_error_code(std::errc::function_not_supported), "not yet implemented!"};
}

void open_testcase(std::string& out, std::string_view class_name, std::string_view name, double seconds) {
  out += "<testcase classname=\"";
  append_xml_attribute(out, class_name);
  out += "\" name=\"";
  append_xml_attribute(out, name);
  out += "\" time=\"";
  out += shortest_decimal(seconds);
  out += '"';
}

void append_system_out(std::string& out, std::string_view captured_output) {
  out += "<system-out>";
  append_cdata(out, captured_output);
  out += "</system-out>";
}

// The Ci form: what the test printed reads back as it was, carriage returns included.
void append_exact_system_out(std::string& out, std::string_view captured_output) {
  out += "<system-out>";
  append_exact_cdata(out, captured_output);
  out += "</system-out>";
}

// The Ci form: names that read back exactly, and the measured time.
void open_ci_testcase(std::string& out, std::string_view class_name, std::string_view name,
                      const model::CompletedTest& completed) {
  const model::Duration time = completed.run_time.value_or(completed.exec_time.value_or(model::Duration{}));
  out += "<testcase classname=\"";
  append_exact_xml_attribute(out, class_name);
  out += "\" name=\"";
  append_exact_xml_attribute(out, name);
  out += "\" time=\"";
  out += shortest_decimal(seconds_of(time));
  out += '"';
}

// What a failure's element holds in the Ci form: the whole text that says why the test failed.
std::string failure_text(const model::CompletedTest& completed) {
  if (const auto* failed = std::get_if<model::FailedWithMessage>(&completed.verdict)) return failed->message;
  if (std::holds_alternative<model::TimedOut>(completed.verdict)) {
    const model::Duration time = completed.exec_time.value_or(completed.run_time.value_or(model::Duration{}));
    return "time limit exceeded: the test ran for " + shortest_decimal(seconds_of(time)) + "s";
  }
  if (!completed.panic) return "test failed";
  if (completed.panic->location.empty()) return completed.panic->message;
  return "panicked at " + completed.panic->location + ":\n" + completed.panic->message;
}

// The message attribute comes from the panic's own message: the position line in front of it
// says less.
std::string_view message_source(const model::CompletedTest& completed, const std::string& text) {
  if (std::holds_alternative<model::Failed>(completed.verdict) && completed.panic) return completed.panic->message;
  return text;
}

void append_ci_element(std::string& doc, const model::CompletedTest& completed, const model::RunTally& tally) {
  const JunitNames names = junit_names(completed.test);
  const bool has_output = !completed.captured_output.empty();
  std::visit(
      [&](const auto& verdict) {
        using V = std::decay_t<decltype(verdict)>;
        if constexpr (std::is_same_v<V, model::Passed>) {
          open_ci_testcase(doc, names.class_name, names.name, completed);
          if (has_output && tally.show_output) {
            doc += '>';
            append_exact_system_out(doc, completed.captured_output);
            doc += "</testcase>";
          } else {
            doc += "/>";
          }
        } else if constexpr (std::is_same_v<V, model::Measured>) {
          open_ci_testcase(doc, "benchmark::" + names.class_name, names.name, completed);
          doc += "/>";
        } else if constexpr (std::is_same_v<V, model::Ignored>) {
          open_ci_testcase(doc, names.class_name, names.name, completed);
          doc += "><skipped";
          if (completed.test.ignore_message) {
            doc += " message=\"";
            append_exact_xml_attribute(doc, *completed.test.ignore_message);
            doc += '"';
          }
          doc += "/>";
          if (has_output && tally.show_output) append_exact_system_out(doc, completed.captured_output);
          doc += "</testcase>";
        } else {
          const std::string text = failure_text(completed);
          open_ci_testcase(doc, names.class_name, names.name, completed);
          doc += "><failure message=\"";
          append_exact_xml_attribute(doc, junit_failure_message(message_source(completed, text)));
          doc += std::is_same_v<V, model::TimedOut> ? "\" type=\"timeout\">" : "\" type=\"assert\">";
          append_xml_text(doc, text);
          doc += "</failure>";
          if (has_output) append_exact_system_out(doc, completed.captured_output);
          doc += "</testcase>";
        }
      },
      completed.verdict);
}

// The attributes both suite elements of the Ci form carry: the counts and the run's time.
std::string ci_counts(const model::RunTally& tally) {
  std::string out = " tests=\"" + std::to_string(model::current_count(tally)) + "\" failures=\"" +
                    std::to_string(tally.failed) + "\" errors=\"0\"";
  if (tally.elapsed) out += " time=\"" + shortest_decimal(seconds_of(*tally.elapsed)) + "\"";
  return out;
}

}  // namespace

std::string junit_failure_message(std::string_view text) {
  std::string_view line;
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) break;
    pos = end + 1;
  }
  if (line.size() <= JUNIT_MESSAGE_LIMIT) return std::string(line);
  std::size_t cut = JUNIT_MESSAGE_LIMIT;
  // Back to the start of the character the limit falls in.
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + "...";
}

JunitNames junit_names(const model::TestCase& test) {
  switch (test.category) {
    case model::TestCategory::Unit: {
      const auto parts = split_all(test.name, "::");
      if (parts.size() == 1) return {"root", test.name};
      const std::string_view last = parts.back();
      // Everything before the last separator is the other parts joined again with "::".
      const std::size_t prefix = test.name.size() - last.size() - 2;
      return {test.name.substr(0, prefix), std::string(last)};
    }
    case model::TestCategory::Integration:
      return {"integration", test.name};
    case model::TestCategory::Documentation: {
      const auto parts = split_all(test.name, " - ");
      if (parts.size() == 2) return {trim_white_space(parts[0]), trim_white_space(parts[1])};
      break;
    }
    case model::TestCategory::Unspecified:
      break;
  }
  return {"unknown", test.name};
}

JunitSink::JunitSink(std::unique_ptr<terminal::Terminal> terminal, JunitOptions options)
    : terminal_(std::move(terminal)), options_(options) {}

platform::IoStatus JunitSink::emit(const std::string& text) {
  if (auto error = terminal_->write(text)) return error;
  return terminal_->flush();
}

platform::IoStatus JunitSink::begin_discovery() { return not_implemented(); }

platform::IoStatus JunitSink::report_discovered(const model::TestCase&, std::string_view) { return not_implemented(); }

platform::IoStatus JunitSink::end_discovery(const DiscoveryCounts&) { return not_implemented(); }

platform::IoStatus JunitSink::begin_run(std::uint64_t, std::optional<std::uint64_t>) {
  return emit("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

platform::IoStatus JunitSink::report_result(const model::CompletedTest& completed, const model::RunTally& tally) {
  if (options_.form == model::JunitForm::Ci) {
    std::string doc;
    append_ci_element(doc, completed, tally);
    keep_element(doc);
    return std::nullopt;
  }
  const JunitNames names = junit_names(completed.test);
  const double seconds = seconds_of(completed.exec_time.value_or(model::Duration{}));
  const bool has_output = !completed.captured_output.empty();
  std::string doc;
  std::visit(
      [&](const auto& verdict) {
        using V = std::decay_t<decltype(verdict)>;
        if constexpr (std::is_same_v<V, model::Passed>) {
          open_testcase(doc, names.class_name, names.name, seconds);
          if (has_output && tally.show_output) {
            doc += '>';
            append_system_out(doc, completed.captured_output);
            doc += "</testcase>";
          } else {
            doc += "/>";
          }
        } else if constexpr (std::is_same_v<V, model::Failed> || std::is_same_v<V, model::FailedWithMessage>) {
          open_testcase(doc, names.class_name, names.name, seconds);
          doc += '>';
          if constexpr (std::is_same_v<V, model::FailedWithMessage>) {
            doc += "<failure message=\"";
            append_xml_attribute(doc, verdict.message);
            doc += "\" type=\"assert\"/>";
          } else {
            doc += "<failure type=\"assert\"/>";
          }
          if (has_output) append_system_out(doc, completed.captured_output);
          doc += "</testcase>";
        } else if constexpr (std::is_same_v<V, model::TimedOut>) {
          open_testcase(doc, names.class_name, names.name, seconds);
          doc += "><failure type=\"timeout\"/></testcase>";
        } else if constexpr (std::is_same_v<V, model::Measured>) {
          open_testcase(doc, "benchmark::" + names.class_name, names.name, verdict.summary.sum);
          doc += " />";
        } else if constexpr (std::is_same_v<V, model::Ignored>) {
          // A test marked ignored gets no element, only the skipped count; one that skipped
          // itself ran, so it is shown with its reason.
          if (!verdict.skipped_by_body) return;
          open_testcase(doc, names.class_name, names.name, seconds);
          doc += "><skipped";
          if (completed.test.ignore_message) {
            doc += " message=\"";
            append_xml_attribute(doc, *completed.test.ignore_message);
            doc += '"';
          }
          doc += "/>";
          if (has_output && tally.show_output) append_system_out(doc, completed.captured_output);
          doc += "</testcase>";
        }
      },
      completed.verdict);
  keep_element(doc);
  return std::nullopt;
}

void JunitSink::keep_element(std::string_view element) {
  // Never reallocated in place: a fatal-signal handler may be reading what elements()
  // gave out, so the old text stays alive until the run ends.
  if (testcases_.capacity() - testcases_.size() < element.size()) {
    std::string grown;
    grown.reserve(std::max(2 * testcases_.capacity(), testcases_.size() + element.size()));
    grown.append(testcases_);
    retired_.push_back(std::exchange(testcases_, std::move(grown)));
  }
  testcases_.append(element);
}

platform::Expected<bool, platform::IoError> JunitSink::end_run(const model::RunTally& tally) {
  const std::string testcases = std::exchange(testcases_, {});
  retired_.clear();
  std::string doc;
  if (options_.form == model::JunitForm::Ci) {
    // Every test of the document is an element, so the counts are those of the elements: a
    // run that fail-fast stopped has fewer than it selected.
    const std::string counts = ci_counts(tally);
    doc = "<testsuites" + counts + "><testsuite name=\"test\" package=\"test\" id=\"0\"" + counts + " skipped=\"" +
          std::to_string(tally.ignored) + "\">";
  } else {
    doc = "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
          std::to_string(tally.failed) + "\" tests=\"" + std::to_string(tally.total) + "\" skipped=\"" +
          std::to_string(tally.ignored) + "\" >";
  }
  doc.reserve(doc.size() + testcases.size() + 64);
  doc += testcases;
  doc += "<system-out/><system-err/></testsuite></testsuites>\n";
  if (auto error = emit(doc)) return platform::Unexpected(std::move(*error));
  return tally.failed == 0;
}

platform::IoStatus JunitSink::report_merged_times(double total_seconds, double compilation_seconds) {
  return emit("<report total_time=\"" + shortest_decimal(total_seconds) + "\" compilation_time=\"" +
              shortest_decimal(compilation_seconds) + "\"></report>\n");
}

}  // namespace testrun::reports
