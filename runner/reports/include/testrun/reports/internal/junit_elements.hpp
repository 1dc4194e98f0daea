#pragma once
// Every element and attribute of the JUnit documents, spelled once: the report on standard
// output in both its forms (junit_sink.cpp) and the cut-short file a fatal end leaves
// (junit_file_sink.cpp), which writes through a FixedXmlOut from a signal handler. Each
// function writes into any XmlWriter; what it escapes is up to the writer's output.
#include <cstdint>
#include <optional>
#include <string_view>

#include "testrun/reports/internal/xml_writer.hpp"

namespace testrun::reports::junit {

inline constexpr std::string_view DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The failure types.
inline constexpr std::string_view ASSERT = "assert";
inline constexpr std::string_view TIMEOUT = "timeout";

namespace names {

inline constexpr XmlName TESTSUITES{"testsuites"};
inline constexpr XmlName TESTSUITE{"testsuite"};
inline constexpr XmlName TESTCASE{"testcase"};
inline constexpr XmlName FAILURE{"failure"};
inline constexpr XmlName SKIPPED{"skipped"};
inline constexpr XmlName ERROR{"error"};
inline constexpr XmlName SYSTEM_OUT{"system-out"};
inline constexpr XmlName SYSTEM_ERR{"system-err"};
inline constexpr XmlName REPORT{"report"};

inline constexpr XmlName NAME{"name"};
inline constexpr XmlName PACKAGE{"package"};
inline constexpr XmlName ID{"id"};
inline constexpr XmlName TESTS{"tests"};
inline constexpr XmlName FAILURES{"failures"};
inline constexpr XmlName ERRORS{"errors"};
inline constexpr XmlName SKIPPED_COUNT{"skipped"};
inline constexpr XmlName TIME{"time"};
inline constexpr XmlName CLASSNAME{"classname"};
inline constexpr XmlName MESSAGE{"message"};
inline constexpr XmlName TYPE{"type"};
inline constexpr XmlName TOTAL_TIME{"total_time"};
inline constexpr XmlName COMPILATION_TIME{"compilation_time"};

}  // namespace names

// The counts that both suite elements carry in the form CI servers read.
struct CiCounts {
  std::uint64_t tests = 0;
  std::uint64_t failures = 0;
  std::uint64_t errors = 0;
  // The run's time as written ("0.31"), or empty for none.
  std::string_view time;
};

namespace detail {

template <class Out>
typename XmlWriter<Out>::Element open_suite(XmlWriter<Out>& xml, TagEnd end) {
  auto suite = xml.element(names::TESTSUITE, end);
  suite.verbatim(names::NAME, "test").verbatim(names::PACKAGE, "test").verbatim(names::ID, "0");
  return suite;
}

template <class Element>
void ci_counts(Element& element, const CiCounts& counts) {
  element.number(names::TESTS, counts.tests)
      .number(names::FAILURES, counts.failures)
      .number(names::ERRORS, counts.errors);
  if (!counts.time.empty()) element.verbatim(names::TIME, counts.time);
}

template <class Out>
void end_suite(XmlWriter<Out>& xml) {
  xml.empty_element(names::SYSTEM_OUT);
  xml.empty_element(names::SYSTEM_ERR);
}

}  // namespace detail

// <testsuites><testsuite name="test" package="test" id="0" errors="0" failures="{failures}"
// tests="{tests}" skipped="{skipped}" >, what `content` writes, the empty system-out and
// system-err, the end tags and a line feed.
template <class Out, class Content>
void fixed_form_suites(XmlWriter<Out>& xml, std::uint64_t failures, std::uint64_t tests, std::uint64_t skipped,
                       Content&& content) {
  {
    auto suites = xml.element(names::TESTSUITES);
    auto suite = detail::open_suite(xml, TagEnd::Spaced);
    suite.number(names::ERRORS, 0)
        .number(names::FAILURES, failures)
        .number(names::TESTS, tests)
        .number(names::SKIPPED_COUNT, skipped);
    content();
    detail::end_suite(xml);
  }
  xml.raw("\n");
}

// The same for the CI form: both suite elements carry the counts (and the time), the
// testsuite also skipped="{skipped}".
template <class Out, class Content>
void ci_suites(XmlWriter<Out>& xml, const CiCounts& counts, std::uint64_t skipped, Content&& content) {
  {
    auto suites = xml.element(names::TESTSUITES);
    detail::ci_counts(suites, counts);
    auto suite = detail::open_suite(xml, TagEnd::Tight);
    detail::ci_counts(suite, counts);
    suite.number(names::SKIPPED_COUNT, skipped);
    content();
    detail::end_suite(xml);
  }
  xml.raw("\n");
}

// <testcase classname="…" name="…" time="…", open for its content.
template <class Out>
typename XmlWriter<Out>::Element testcase(XmlWriter<Out>& xml, std::string_view class_name, std::string_view name,
                                          std::string_view time, TagEnd end = TagEnd::Tight) {
  auto element = xml.element(names::TESTCASE, end);
  element.attribute(names::CLASSNAME, class_name).attribute(names::NAME, name).verbatim(names::TIME, time);
  return element;
}

// <failure[ message="…"] type="…"/>, or with the text as content.
template <class Out>
void failure(XmlWriter<Out>& xml, std::optional<std::string_view> message, std::string_view type,
             std::optional<std::string_view> text = std::nullopt) {
  auto element = xml.element(names::FAILURE);
  if (message) element.attribute(names::MESSAGE, *message);
  element.verbatim(names::TYPE, type);
  if (text) xml.text(*text);
}

// <skipped[ message="…"]/>.
template <class Out>
void skipped(XmlWriter<Out>& xml, std::optional<std::string_view> message) {
  auto element = xml.element(names::SKIPPED);
  if (message) element.attribute(names::MESSAGE, *message);
}

// <system-out> with the captured output as CDATA.
template <class Out>
void system_out(XmlWriter<Out>& xml, std::string_view captured_output) {
  auto element = xml.element(names::SYSTEM_OUT);
  xml.cdata(captured_output);
}

// <error message="{message}" type="{type}">{message}</error>.
template <class Out>
void error(XmlWriter<Out>& xml, std::string_view message, std::string_view type) {
  auto element = xml.element(names::ERROR);
  element.attribute(names::MESSAGE, message).attribute(names::TYPE, type);
  xml.text(message);
}

// <report total_time="{total}" compilation_time="{compilation}"></report> and a line feed.
template <class Out>
void merged_times(XmlWriter<Out>& xml, std::string_view total, std::string_view compilation) {
  {
    auto report = xml.element(names::REPORT);
    report.verbatim(names::TOTAL_TIME, total).verbatim(names::COMPILATION_TIME, compilation);
    xml.end_start_tag();
  }
  xml.raw("\n");
}

}  // namespace testrun::reports::junit
