// The JUnit document as CI servers get it, from a consumer's executable (--format junit)
// and from every executable's build-farm file (XML_OUTPUT_FILE): validated against the
// schema CI servers use, read by a CI-side JUnit library (junitparser) and compared with
// what the executable's own JSON events say of the same tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/child_process.hpp"
#include "test_support/consumer.hpp"
#include "test_support/files.hpp"
#include "test_support/windows_skip.hpp"

namespace {

const std::string CONSUMER = JUNIT_CI_EXE;
const std::string DASHBOARD = DASHBOARD_TESTS_EXE;
const std::filesystem::path SCHEMA = PROJECT_SOURCE_DIR "/../shared/schemas/junit-10.xsd";
const std::string READER = PROJECT_SOURCE_DIR "/tests/e2e/junit_ci_reader.py";
// junitparser is Debian's package for Debian's interpreter, whatever else is on PATH.
const std::string DEBIAN_PYTHON = "/usr/bin/python3";
constexpr const char* COVERED_BY =
    "windows.same_bytes_as_linux (the Windows build writes the Linux build's document, which this test reads on "
    "Linux)";

const std::vector<std::string> DASHBOARD_NAMES = {"dashboard_projection_maps_snapshot_fields",
                                                  "dashboard_projection_tests_flags_partial_payloads_as_missing",
                                                  "dashboard_projection_tests_missing_note_uses_missing_note_state",
                                                  "project_snapshot_constructs_shopify_customer_url_from_id_and_slug",
                                                  "project_snapshot_returns_none_urls_when_ids_absent"};

std::vector<std::string> split(const std::string& text, char separator, std::size_t max_fields = 0) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (max_fields == 0 || fields.size() + 1 < max_fields) {
    const std::size_t hit = text.find(separator, pos);
    if (hit == std::string::npos) break;
    fields.push_back(text.substr(pos, hit - pos));
    pos = hit + 1;
  }
  fields.push_back(text.substr(pos));
  return fields;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines = split(text, '\n');
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Runs a consumer program with the bytes on its standard input; a missing one fails the test.
test_support::ConsumerRun consume(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input) {
  if (!test_support::program_path(program)) {
    ADD_FAILURE() << program << " is not installed (scripts/install-deps.sh installs it)";
    return {};
  }
  return test_support::run_consumer(program, args, input);
}

void expect_valid(const std::string& document) {
  const auto parsed = consume("xmllint", {"--noout", "-"}, document);
  EXPECT_EQ(parsed.status, 0) << parsed.err << "\n" << document;
  if (!std::filesystem::exists(SCHEMA)) {
    std::cout << "note: JUnit schema not found at " << SCHEMA.string()
              << ": the document was parsed but NOT validated against it\n";
    return;
  }
  const auto valid = consume("xmllint", {"--noout", "--schema", SCHEMA.string(), "-"}, document);
  EXPECT_EQ(valid.status, 0) << valid.err << "\n" << document;
}

// One test case as junitparser read it.
struct ReadCase {
  std::string class_name;
  std::string verdict;  // passed, failure, skipped or error
  double time = -1;
  std::string type;
  std::string text_json;  // the result's text, JSON-encoded
  std::string message;    // "(none)" when absent
};

struct ReadDocument {
  std::vector<std::string> suites;  // tests, failures, errors, skipped, time
  std::map<std::string, ReadCase> cases;
};

// What junitparser reads of the document; empty when it could not.
ReadDocument read_with_junitparser(const std::string& document) {
  const auto check = test_support::run(DEBIAN_PYTHON, {"-c", "import junitparser"});
  if (!check.exited_with(0)) {
    ADD_FAILURE() << "python3-junitparser is not installed for " << DEBIAN_PYTHON
                  << " (scripts/install-deps.sh installs it): " << check.err;
    return {};
  }
  const auto file = test_support::scratch_dir("junit-ci-reader") / "report.xml";
  test_support::write_file(file, document);
  const auto read = test_support::run(DEBIAN_PYTHON, {READER, file.string()});
  EXPECT_TRUE(read.exited_with(0)) << read.err << "\n" << document;
  ReadDocument out;
  for (const std::string& line : lines_of(read.out)) {
    const std::vector<std::string> fields = split(line, '\t', 8);
    if (fields[0] == "suites") {
      out.suites.assign(fields.begin() + 1, fields.end());
    } else if (fields[0] == "case" && fields.size() == 8) {
      out.cases[fields[1] == "root" ? fields[2] : fields[1] + "::" + fields[2]] =
          ReadCase{fields[1], fields[3], std::stod(fields[4]), fields[5], fields[6], fields[7]};
    }
  }
  return out;
}

// What the executable's JSON events say of one test.
struct Event {
  std::string verdict;  // as junitparser names it
  std::string message;  // the message attribute the document must carry
};

// XML 1.0 cannot hold C0 controls other than tab, line feed and carriage return: they are
// read back as U+FFFD.
std::string as_xml_holds_it(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out += "\xEF\xBF\xBD";
    } else {
      out += c;
    }
  }
  return out;
}

// A CI server shows the first line as the message, cut after 1024 bytes.
std::string as_message(const std::string& first_line) {
  return first_line.size() > 1024 ? first_line.substr(0, 1024) + "..." : first_line;
}

// The first line of the panic message in a test's captured output: the line after the
// report's header.
std::string panic_line_in(const std::string& output) {
  const std::vector<std::string> lines = lines_of(output);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].rfind("thread '", 0) == 0 && lines[i].find(" panicked at ") != std::string::npos) return lines[i + 1];
  }
  return "(no panic report in the output)";
}

std::map<std::string, Event> events_of(const std::string& events) {
  std::map<std::string, Event> out;
  const auto verdicts =
      consume("jq", {"-r", R"jq(select(.type == "test" and .event != "started") | "\(.name)\t\(.event)")jq"}, events);
  for (const std::string& line : lines_of(verdicts.out)) {
    const std::vector<std::string> fields = split(line, '\t');
    const std::string& name = fields[0];
    const auto field = [&](const std::string& key) {
      return consume("jq", {"-j", "select(.type == \"test\" and .name == \"" + name + "\") | ." + key + " // empty"},
                     events)
          .out;
    };
    const std::string message = field("message");
    Event event;
    if (fields[1] == "ok") {
      event = {"passed", ""};
    } else if (fields[1] == "ignored") {
      event = {"skipped", message.empty() ? "(none)" : message};
    } else {
      const std::string why = message.empty() ? panic_line_in(field("stdout")) : split(message, '\n')[0];
      event = {"failure", as_message(as_xml_holds_it(why))};
    }
    out[name] = event;
  }
  return out;
}

// The document tells each test as the events do, with times, counts and failure texts.
void expect_document_tells_the_events(const std::string& document, const std::string& events) {
  const ReadDocument read = read_with_junitparser(document);
  const std::map<std::string, Event> truth = events_of(events);
  ASSERT_EQ(truth.size(), 11U) << events;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  for (const auto& [name, event] : truth) {
    SCOPED_TRACE(name);
    const auto found = read.cases.find(name);
    ASSERT_NE(found, read.cases.end()) << document;
    const ReadCase& got = found->second;
    EXPECT_EQ(got.verdict, event.verdict);
    if (event.verdict == "failure") {
      ++failed;
      EXPECT_EQ(got.message, event.message);
      EXPECT_EQ(got.type, "assert");
    }
    if (event.verdict == "skipped") {
      ++skipped;
      EXPECT_EQ(got.message, event.message);
    }
    // Every test that ran has the time it took; a test marked ignored did not run.
    if (name.rfind("ignored_", 0) == 0) {
      EXPECT_EQ(got.time, 0.0);
    } else {
      EXPECT_GT(got.time, 0.0);
    }
  }
  EXPECT_EQ(read.cases.size(), truth.size());
  EXPECT_EQ(read.cases.at("store::keeps_its_suite").class_name, "store");
  EXPECT_GE(read.cases.at("sleeps_then_passes").time, 0.05);
  // The whole text of a failure, where the message has only its first line.
  EXPECT_EQ(read.cases.at("fails_with_hostile_text").text_json,
            R"("panicked at tests/fixtures/junit_ci_fixture_tests.cpp:27:3:\nassertion failed: false: ends ]]> here )"
            R"(<&\"' bell \ufffd bad \ufffd tab\tcr\r end\nsecond line")");
  EXPECT_EQ(
      read.cases.at("fails_with_long_line").text_json.find(std::string(5000, 'x') + "\\nafter\""),
      std::string("\"panicked at tests/fixtures/junit_ci_fixture_tests.cpp:31:38:\\nassertion failed: false: ").size());
  ASSERT_EQ(read.suites.size(), 5U);
  EXPECT_EQ(read.suites[0], std::to_string(truth.size()));
  EXPECT_EQ(read.suites[1], std::to_string(failed));
  EXPECT_EQ(read.suites[2], "0");
  EXPECT_EQ(read.suites[3], std::to_string(skipped));
  EXPECT_GE(std::stod(read.suites[4]), 0.05);
}

test_support::ChildOptions with_env(std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  test_support::ChildOptions options;
  options.env = std::move(env);
  return options;
}

// A consumer's --format junit and its farm file, beside the JSON events of the same run.
TEST(JunitCi, AConsumersDocumentsReadBackAsItsOwnEvents) {
  const auto xml = test_support::scratch_dir("junit-ci-consumer") / "test.xml";
  const auto json = test_support::run(CONSUMER, {"--format", "json", "--test-threads", "2"},
                                      with_env({{"XML_OUTPUT_FILE", xml.string()}}));
  EXPECT_TRUE(json.exited_with(101)) << json.err;
  const std::string farm_file = test_support::read_file(xml);
  const auto junit = test_support::run(CONSUMER, {"--format", "junit", "--test-threads", "2"});
  EXPECT_TRUE(junit.exited_with(101)) << junit.err;
  for (const std::string* document : {&farm_file, &junit.out}) {
    // Every test is a testcase, on one line, with the run's time on the suites.
    EXPECT_EQ(document->find('\n'), document->size() - 1) << *document;
    EXPECT_TRUE(std::regex_search(*document, std::regex("^<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?><testsuites "
                                                        "tests=\"11\" failures=\"5\" errors=\"0\" time=\"[0-9.]+\">")))
        << *document;
    EXPECT_NE(document->find(R"(<testcase classname="root" name="ignored_without_reason" time="0"><skipped/>)"),
              std::string::npos)
        << *document;
  }
  SKIP_ON_WINDOWS(test_support::needs_linux_program("xmllint, jq and python3", COVERED_BY));
  for (const std::string* document : {&farm_file, &junit.out}) {
    expect_valid(*document);
    expect_document_tells_the_events(*document, json.out);
  }
}

// Fail-fast leaves tests unstarted: the counts are those of the testcases shown.
TEST(JunitCi, AFailFastRunCountsTheTestsItShows) {
  const auto junit = test_support::run(CONSUMER, {"--format", "junit", "--test-threads", "1", "--fail-fast"});
  EXPECT_TRUE(junit.exited_with(101)) << junit.err;
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(junit.out, counts, std::regex("<testsuites tests=\"([0-9]+)\" failures=\"1\"")))
      << junit.out;
  std::size_t cases = 0;
  for (std::size_t at = junit.out.find("<testcase "); at != std::string::npos;
       at = junit.out.find("<testcase ", at + 1))
    ++cases;
  EXPECT_EQ(counts[1].str(), std::to_string(cases));
  EXPECT_LT(cases, 11U);
  SKIP_ON_WINDOWS(test_support::needs_linux_program("xmllint", COVERED_BY));
  expect_valid(junit.out);
}

// dashboard_projection_tests keeps its own document on standard output, and its JSON
// events their fields, while its farm file is the CI form with real times.
TEST(JunitCi, TheSpecifiedExecutablesFarmFileIsTheCiFormAndItsOwnOutputIsUnchanged) {
  const auto dir = test_support::scratch_dir("junit-ci-dashboard");
  const auto xml = dir / "test.xml";
  const auto junit =
      test_support::run(DASHBOARD, {"--format", "junit", "-Z", "unstable-options", "--test-threads", "1"},
                        with_env({{"TESTRUN_UNSTABLE", "1"}, {"XML_OUTPUT_FILE", xml.string()}}));
  EXPECT_TRUE(junit.exited_with(0)) << junit.err;
  std::string specified;
  std::string measured;
  for (const auto& name : DASHBOARD_NAMES) {
    specified += "<testcase classname=\"integration\" name=\"" + name + "\" time=\"0\"/>";
    measured += "<testcase classname=\"integration\" name=\"" + name + "\" time=\"0\\.[0-9]+\"/>";
  }
  EXPECT_EQ(junit.out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" package=\"test\" "
            "id=\"0\" errors=\"0\" failures=\"0\" tests=\"5\" skipped=\"0\" >" +
                specified + "<system-out/><system-err/></testsuite></testsuites>\n");
  const std::string farm_file = test_support::read_file(xml);
  EXPECT_TRUE(
      std::regex_match(farm_file, std::regex("<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?><testsuites tests=\"5\" "
                                             "failures=\"0\" errors=\"0\" time=\"[0-9.]+\"><testsuite name=\"test\" "
                                             "package=\"test\" id=\"0\" tests=\"5\" failures=\"0\" errors=\"0\" "
                                             "time=\"[0-9.]+\" skipped=\"0\">" +
                                             measured + "<system-out/><system-err/></testsuite></testsuites>\n")))
      << farm_file;

  // The times the farm file measures are not the reported ones, which only --report-time adds.
  const auto json = test_support::run(DASHBOARD, {"--format", "json", "-Z", "unstable-options", "--test-threads", "1"},
                                      with_env({{"TESTRUN_UNSTABLE", "1"}, {"XML_OUTPUT_FILE", xml.string()}}));
  EXPECT_TRUE(json.exited_with(0)) << json.err;
  for (const auto& name : DASHBOARD_NAMES) {
    EXPECT_NE(json.out.find("{ \"type\": \"test\", \"name\": \"" + name + "\", \"event\": \"ok\" }\n"),
              std::string::npos)
        << json.out;
  }
  SKIP_ON_WINDOWS(test_support::needs_linux_program("xmllint and python3", COVERED_BY));
  expect_valid(farm_file);
  const ReadDocument read = read_with_junitparser(farm_file);
  ASSERT_EQ(read.cases.size(), DASHBOARD_NAMES.size()) << farm_file;
  for (const auto& name : DASHBOARD_NAMES) {
    EXPECT_EQ(read.cases.at("integration::" + name).verdict, "passed");
    EXPECT_GT(read.cases.at("integration::" + name).time, 0.0);
  }
}

}  // namespace
