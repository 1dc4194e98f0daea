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
  auto suite = xml.element("testsuite", end);
  suite.verbatim("name", "test").verbatim("package", "test").verbatim("id", "0");
  return suite;
}

template <class Element>
void ci_counts(Element& element, const CiCounts& counts) {
  element.number("tests", counts.tests).number("failures", counts.failures).number("errors", counts.errors);
  if (!counts.time.empty()) element.verbatim("time", counts.time);
}

template <class Out>
void end_suite(XmlWriter<Out>& xml) {
  xml.empty_element("system-out");
  xml.empty_element("system-err");
}

}  // namespace detail

// <testsuites><testsuite name="test" package="test" id="0" errors="0" failures="{failures}"
// tests="{tests}" skipped="{skipped}" >, what `content` writes, the empty system-out and
// system-err, the end tags and a line feed.
template <class Out, class Content>
void specified_suites(XmlWriter<Out>& xml, std::uint64_t failures, std::uint64_t tests, std::uint64_t skipped,
                      Content&& content) {
  {
    auto suites = xml.element("testsuites");
    auto suite = detail::open_suite(xml, TagEnd::Spaced);
    suite.number("errors", 0).number("failures", failures).number("tests", tests).number("skipped", skipped);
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
    auto suites = xml.element("testsuites");
    detail::ci_counts(suites, counts);
    auto suite = detail::open_suite(xml, TagEnd::Tight);
    detail::ci_counts(suite, counts);
    suite.number("skipped", skipped);
    content();
    detail::end_suite(xml);
  }
  xml.raw("\n");
}

// <testcase classname="…" name="…" time="…", open for its content.
template <class Out>
typename XmlWriter<Out>::Element testcase(XmlWriter<Out>& xml, std::string_view class_name, std::string_view name,
                                          std::string_view time, TagEnd end = TagEnd::Tight) {
  auto element = xml.element("testcase", end);
  element.attribute("classname", class_name).attribute("name", name).verbatim("time", time);
  return element;
}

// <failure[ message="…"] type="…"/>, or with the text as content.
template <class Out>
void failure(XmlWriter<Out>& xml, std::optional<std::string_view> message, std::string_view type,
             std::optional<std::string_view> text = std::nullopt) {
  auto element = xml.element("failure");
  if (message) element.attribute("message", *message);
  element.verbatim("type", type);
  if (text) xml.text(*text);
}

// <skipped[ message="…"]/>.
template <class Out>
void skipped(XmlWriter<Out>& xml, std::optional<std::string_view> message) {
  auto element = xml.element("skipped");
  if (message) element.attribute("message", *message);
}

// <system-out> with the captured output as CDATA.
template <class Out>
void system_out(XmlWriter<Out>& xml, std::string_view captured_output) {
  auto element = xml.element("system-out");
  xml.cdata(captured_output);
}

// <error message="{message}" type="{type}">{message}</error>.
template <class Out>
void error(XmlWriter<Out>& xml, std::string_view message, std::string_view type) {
  auto element = xml.element("error");
  element.attribute("message", message).attribute("type", type);
  xml.text(message);
}

// <report total_time="{total}" compilation_time="{compilation}"></report> and a line feed.
template <class Out>
void merged_times(XmlWriter<Out>& xml, std::string_view total, std::string_view compilation) {
  {
    auto report = xml.element("report");
    report.verbatim("total_time", total).verbatim("compilation_time", compilation);
    xml.end_start_tag();
  }
  xml.raw("\n");
}

}  // namespace testrun::reports::junit
