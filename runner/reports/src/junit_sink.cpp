/*
 * Renders a test run as one JUnit XML document. begin_run sends the declaration straight away,
 * report_result turns each finished test into an element that is only gathered in testcases_, and
 * end_run wraps the gathered text in the suites element and sends the result with a single write.
 * The elements wait until then because the counts given to the enclosing element come from the
 * final tally. options_.form decides both which of the two element writers runs and whether values
 * are escaped exactly, so the sink must use one form for the whole document.
 */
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
#include "testrun/reports/internal/junit_elements.hpp"
#include "testrun/reports/internal/xml_writer.hpp"

namespace testrun::reports {
namespace {

// Room for a passing test's element with a long name.
constexpr std::size_t ELEMENT_RESERVE = 256;

platform::IoError not_implemented() {
  return platform::IoError{std::make_error_code(std::errc::function_not_supported), "not yet implemented!"};
}

// What a failure's element holds in the Ci form: the whole text that says why the test failed.
std::string failure_text(const model::CompletedTest& completed) {
  if (const auto* failed = std::get_if<model::FailedWithMessage>(&completed.verdict)) return failed->message;
  if (std::holds_alternative<model::TimedOut>(completed.verdict)) {
    // The time spent executing is preferred, the run time stands in for it, and zero is printed
    // when neither was measured. write_ci_element picks its time attribute in the opposite order.
    const model::Duration time = completed.exec_time.value_or(completed.run_time.value_or(model::Duration{}));
    return "time limit exceeded: the test ran for " + shortest_decimal(seconds_of(time)) + "s";
  }
  // Only a plain Failed verdict gets this far. Without a recorded panic there is nothing to quote,
  // so a fixed text keeps the body from being empty.
  if (!completed.panic) return "test failed";
  if (completed.panic->location.empty()) return completed.panic->message;
  // A panic "boom" at "a.rs:3:5" becomes "panicked at a.rs:3:5:" with "boom" on the next line. The
  // check above drops the prefix when there is no position to name.
  return "panicked at " + completed.panic->location + ":\n" + completed.panic->message;
}

// The message attribute comes from the panic's own message: the position line in front of it
// says less.
std::string_view message_source(const model::CompletedTest& completed, const std::string& text) {
  // The result is a view into one of the two arguments, so the caller has to keep both alive until
  // the message has been written.
  if (std::holds_alternative<model::Failed>(completed.verdict) && completed.panic) return completed.panic->message;
  return text;
}

using Xml = XmlWriter<StringXmlOut>;

// The Ci form: names that read back exactly, the measured time, and every selected test.
void write_ci_element(Xml& xml, const model::CompletedTest& completed, const model::RunTally& tally) {
  const JunitNames names = junit_names(completed.test);
  const bool has_output = !completed.captured_output.empty();
  const model::Duration duration = completed.run_time.value_or(completed.exec_time.value_or(model::Duration{}));
  const std::string time = shortest_decimal(seconds_of(duration));
  // std::visit instantiates the lambda once per verdict type, and the if constexpr chain keeps one
  // branch in each instance. The final else takes the types not named before it: Failed,
  // FailedWithMessage and TimedOut.
  std::visit(
      [&](const auto& verdict) {
        using V = std::decay_t<decltype(verdict)>;
        if constexpr (std::is_same_v<V, model::Passed>) {
          // Nothing reads the returned object, but it has to keep its name: it lives to the end of
          // the branch, so the children are written during its lifetime. A bare temporary would be
          // gone before the first child.
          auto testcase = junit::testcase(xml, names.class_name, names.name, time);
          if (has_output && tally.show_output) junit::system_out(xml, completed.captured_output);
        } else if constexpr (std::is_same_v<V, model::Measured>) {
          // The prefix sets benchmarks apart by class name: "sort::fast" is written as
          // "benchmark::sort::fast". Captured output is not written for them.
          auto testcase = junit::testcase(xml, "benchmark::" + names.class_name, names.name, time);
        } else if constexpr (std::is_same_v<V, model::Ignored>) {
          auto testcase = junit::testcase(xml, names.class_name, names.name, time);
          junit::skipped(xml, completed.test.ignore_message);
          if (has_output && tally.show_output) junit::system_out(xml, completed.captured_output);
        } else {
          const std::string text = failure_text(completed);
          auto testcase = junit::testcase(xml, names.class_name, names.name, time);
          // The message attribute gets one shortened line while the body carries the whole text,
          // so nothing is lost by the shortening.
          junit::failure(xml, junit_failure_message(message_source(completed, text)),
                         std::is_same_v<V, model::TimedOut> ? junit::TIMEOUT : junit::ASSERT, text);
          // No show_output test here, unlike the passing and ignored branches: the output of a
          // failed test is written whenever there is some.
          if (has_output) junit::system_out(xml, completed.captured_output);
        }
      },
      completed.verdict);
}

// The Specified form: a test marked ignored has no element.
void write_fixed_form_element(Xml& xml, const model::CompletedTest& completed, const model::RunTally& tally) {
  const JunitNames names = junit_names(completed.test);
  // This form looks at exec_time alone; run_time is not a fallback, and a test without a measured
  // execution is written with the decimal form of zero.
  const std::string time = shortest_decimal(seconds_of(completed.exec_time.value_or(model::Duration{})));
  const bool has_output = !completed.captured_output.empty();
  std::visit(
      [&](const auto& verdict) {
        using V = std::decay_t<decltype(verdict)>;
        if constexpr (std::is_same_v<V, model::Passed>) {
          auto testcase = junit::testcase(xml, names.class_name, names.name, time);
          if (has_output && tally.show_output) junit::system_out(xml, completed.captured_output);
        } else if constexpr (std::is_same_v<V, model::Failed> || std::is_same_v<V, model::FailedWithMessage>) {
          auto testcase = junit::testcase(xml, names.class_name, names.name, time);
          if constexpr (std::is_same_v<V, model::FailedWithMessage>) {
            // The message goes in whole, without junit_failure_message, and no body is passed. A
            // plain Failed verdict below has no message to pass at all.
            junit::failure(xml, verdict.message, junit::ASSERT);
          } else {
            junit::failure(xml, std::nullopt, junit::ASSERT);
          }
          if (has_output) junit::system_out(xml, completed.captured_output);
        } else if constexpr (std::is_same_v<V, model::TimedOut>) {
          auto testcase = junit::testcase(xml, names.class_name, names.name, time);
          junit::failure(xml, std::nullopt, junit::TIMEOUT);
        } else if constexpr (std::is_same_v<V, model::Measured>) {
          // The time of a benchmark is the sum from its summary, not the exec_time used by the
          // other branches.
          auto testcase = junit::testcase(xml, "benchmark::" + names.class_name, names.name,
                                          shortest_decimal(verdict.summary.sum), TagEnd::Spaced);
        } else if constexpr (std::is_same_v<V, model::Ignored>) {
          // A test marked ignored gets no element, only the skipped count; one that skipped
          // itself ran, so it is shown with its reason.
          if (!verdict.skipped_by_body) return;
          auto testcase = junit::testcase(xml, names.class_name, names.name, time);
          junit::skipped(xml, completed.test.ignore_message);
          if (has_output && tally.show_output) junit::system_out(xml, completed.captured_output);
        }
      },
      completed.verdict);
}

}  // namespace

// Takes over the terminal, which must not be null because emit uses it unchecked. The sink factory
// guarantees this by putting a plain standard output terminal in place of a missing one.
JunitSink::JunitSink(std::unique_ptr<terminal::Terminal> terminal, JunitOptions options)
    : terminal_(std::move(terminal)), options_(options) {}

// The one way out to the terminal for this sink. A failed write returns before the flush, so the
// caller sees the first error.
platform::IoStatus JunitSink::emit(const std::string& text) {
  if (auto error = terminal_->write(text)) return error;
  return terminal_->flush();
}

platform::IoStatus JunitSink::begin_discovery() { return not_implemented(); }

platform::IoStatus JunitSink::report_discovered(const model::TestCase&, std::string_view) { return not_implemented(); }

platform::IoStatus JunitSink::end_discovery(const DiscoveryCounts&) { return not_implemented(); }

// Both arguments are ignored: the document's counts are taken from the tally in end_run, and the
// shuffle seed is not written.
platform::IoStatus JunitSink::begin_run(std::uint64_t, std::optional<std::uint64_t>) {
  return emit(std::string(junit::DECLARATION));
}

// Nothing reaches the terminal here, so the status is success each time; a write error for these
// elements first shows up in end_run.
platform::IoStatus JunitSink::report_result(const model::CompletedTest& completed, const model::RunTally& tally) {
  std::string element;
  // One allocation for the usual element rather than one per doubling.
  element.reserve(ELEMENT_RESERVE);
  // The exact flag has to match the one in end_run, so that the elements and the element around
  // them follow the same escaping rules.
  StringXmlOut out(element, options_.form == model::JunitForm::Ci);
  Xml xml(out);
  if (options_.form == model::JunitForm::Ci) {
    write_ci_element(xml, completed, tally);
  } else {
    write_fixed_form_element(xml, completed, tally);
  }
  // The element was built aside and is appended in one piece. An ignored test in the fixed form
  // leaves it empty, and appending that changes nothing.
  keep_element(element);
  return std::nullopt;
}

void JunitSink::keep_element(std::string_view element) {
  // Never reallocated in place: a fatal-signal handler may be reading what elements()
  // gave out, so the old text stays alive until the run ends.
  if (testcases_.capacity() - testcases_.size() < element.size()) {
    std::string grown;
    // Doubling keeps the number of copies low, and the second value covers an element larger than
    // that. With capacity 1000 and 900 bytes used, a 300-byte element gives max(2000, 1200) =
    // 2000, and a 5000-byte one gives max(2000, 5900) = 5900.
    grown.reserve(std::max(2 * testcases_.capacity(), testcases_.size() + element.size()));
    grown.append(testcases_);
    // Moving a string that lives on the heap hands over its buffer, so the old text keeps its
    // address inside retired_, even when the vector itself has to grow.
    retired_.push_back(std::exchange(testcases_, std::move(grown)));
  }
  testcases_.append(element);
}

platform::Expected<bool, platform::IoError> JunitSink::end_run(const model::RunTally& tally) {
  // Takes the elements out and leaves the sink empty. Once retired_ is cleared as well, text
  // handed out earlier is no longer kept alive.
  const std::string testcases = std::exchange(testcases_, {});
  retired_.clear();
  std::string doc;
  doc.reserve(testcases.size() + 256);
  StringXmlOut out(doc, options_.form == model::JunitForm::Ci);
  Xml xml(out);
  // The elements are finished markup. Sending them through value would escape them a second time.
  const auto content = [&] { xml.kept(testcases); };
  if (options_.form == model::JunitForm::Ci) {
    // Every test of the document is an element, so the counts are those of the elements: a
    // run that fail-fast stopped has fewer than it selected.
    const std::string time = tally.elapsed ? shortest_decimal(seconds_of(*tally.elapsed)) : std::string();
    junit::ci_suites(xml, junit::CiCounts{model::current_count(tally), tally.failed, 0, time}, tally.ignored, content);
  } else {
    junit::fixed_form_suites(xml, tally.failed, tally.total, tally.ignored, content);
  }
  if (auto error = emit(doc)) return platform::Unexpected(std::move(*error));
  // The value tells whether the tests passed; a failure to write is reported through the error
  // side instead, so callers must check for the error first.
  return tally.failed == 0;
}

platform::IoStatus JunitSink::report_merged_times(double total_seconds, double compilation_seconds) {
  std::string doc;
  // The arguments are decimal numbers with nothing to escape, so this text does not depend on the
  // chosen form.
  StringXmlOut out(doc, false);
  Xml xml(out);
  junit::merged_times(xml, shortest_decimal(total_seconds), shortest_decimal(compilation_seconds));
  return emit(doc);
}

}  // namespace testrun::reports
