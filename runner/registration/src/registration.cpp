#include "testrun/registration.hpp"

#include <algorithm>
#include <ios>
#include <mutex>
#include <span>
#include <tuple>
#include <vector>

#include "testrun/checks/panic_hook.hpp"
#include "testrun/checks/panic_report.hpp"
#include "testrun/checks/position_text.hpp"
#include "testrun/core/bench.hpp"
#include "testrun/core/entry.hpp"
#include "testrun/core/exits.hpp"
#include "testrun/debug_text.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun {
namespace {

// Filled while static objects are built, which may happen on more than one thread when a
// program loads code late.
struct Registry {
  std::mutex mutex;
  std::vector<model::TestCase> cases;
  std::vector<std::string> errors;  // reported at start-up, before anything runs
  std::vector<const void*> tables;  // the rows of table tests, kept for the life of the program
};

Registry& registry() {
  static auto* instance = new Registry;  // never destroyed: registrars may outlive main
  return *instance;
}

model::TestCase make_case(std::string name, std::string_view identifier, detail::Position where,
                          std::initializer_list<Attribute> attributes) {
  model::TestCase test;
  test.name = std::move(name);
  test.source_path = where.file;
  test.start_line = where.line;
  test.start_col = where.column;
  test.end_line = where.line;
  test.end_col = where.column + identifier.size();
  test.category = model::TestCategory::Unit;
  for (const Attribute& attribute : attributes) {
    switch (attribute.kind) {
      case Attribute::Kind::Ignore:
        test.ignore = true;
        if (attribute.text != nullptr) test.ignore_message = std::string(attribute.text, attribute.size);
        break;
      case Attribute::Kind::ShouldPanic:
        if (attribute.text != nullptr) {
          test.panic_expectation = model::MustPanicWith{std::string(attribute.text, attribute.size)};
        } else {
          test.panic_expectation = model::MustPanic{};
        }
        break;
    }
  }
  return test;
}

void add(model::TestCase test) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().cases.push_back(std::move(test));
}

// A panic while static objects are built (a check in a global's constructor) has no test to
// fail and nothing that catches it: it would end in std::terminate and an abort, listing or
// not. Until the runner starts, a panic writes its report and ends the process with 101.
void end_at_startup_panic(const checks::PanicInfo& info) {
  checks::write_panic_report(info);
  (void)platform::write_all(platform::standard_error,
                            "error: panicked before the run started, while static objects were built\n");
  core::exit_with_failure();
}

struct StartupPanics {
  StartupPanics() { checks::set_panic_hook(end_at_startup_panic); }
  // Ending the process flushes std::cout, which must exist by then: built first, this object
  // would otherwise come before the standard streams.
  std::ios_base::Init streams;
};

// Built before the program's other static objects, so that it covers all of them.
#if defined(__GNUC__)
__attribute__((init_priority(101)))
#endif
const StartupPanics g_startup_panics;

std::string position_of(const model::TestCase& test) {
  return checks::position_text(test.source_path, test.start_line, test.start_col);
}

// `outer::inner::name` for a name in suite `inner` of suite `outer`.
std::string full_name(const detail::SuiteLink* suite, std::string_view name) {
  std::string path(name);
  for (const detail::SuiteLink* at = suite; at != nullptr; at = at->outer) path = std::string(at->name) + "::" + path;
  return path;
}

void register_case(std::string name, std::string_view identifier, detail::Position where, std::function<void()> body,
                   std::initializer_list<Attribute> attributes) {
  model::TestCase test = make_case(std::move(name), identifier, where, attributes);
  test.body = model::PlainTest{[body = std::move(body)]() -> std::optional<std::string> {
    body();
    return std::nullopt;
  }};
  add(std::move(test));
}

// A name becomes a line of the listing, of CTest's test list and of every report: a line
// break or other control character would split or corrupt them. And it must be one the
// command line can pass back to select the case: arguments arrive as Unicode, so a name
// that is not UTF-8 could be listed and run but never chosen alone.
bool names_a_case(std::string_view label) {
  return !label.empty() && text::is_valid_utf8(label) && std::none_of(label.begin(), label.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

// Registers one case per body, `<test>::<label or index>` (see register_rows).
void register_each(const detail::SuiteLink* suite, std::string_view name, detail::Position where,
                   std::vector<std::function<void()>> bodies, const std::vector<std::optional<std::string>>& labels) {
  const std::string test = full_name(suite, name);
  const std::string at = checks::position_text(where.file, where.line, where.column);
  if (bodies.empty()) {
    // Without a case the declaration would vanish from every report, as if it had passed.
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().errors.push_back("`" + test + "` at " + at + " has no rows and no types: it would run nothing");
    return;
  }
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::optional<std::string>& label = i < labels.size() ? labels[i] : std::nullopt;
    if (label && !names_a_case(*label)) {
      std::lock_guard<std::mutex> lock(registry().mutex);
      registry().errors.push_back("row " + std::to_string(i) + " of `" + test + "` at " + at + " has the label " +
                                  testrun::debug_text_of(*label) +
                                  ", which cannot name a test: a label is valid UTF-8, not empty and holds no control "
                                  "character");
      continue;
    }
    register_case(test + "::" + (label ? *label : std::to_string(i)), name, where, std::move(bodies[i]), {});
  }
}

// The types of a typed test as written, one label each, or none when the text does not
// split into `count` of them.
std::vector<std::optional<std::string>> type_labels(std::string_view written, std::size_t count) {
  std::vector<std::optional<std::string>> labels;
  int depth = 0;
  std::size_t start = 0;
  const auto take = [&](std::size_t end) {
    std::string_view type = written.substr(start, end - start);
    while (!type.empty() && type.front() == ' ') type.remove_prefix(1);
    while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
    labels.emplace_back(std::string(type));
  };
  int brackets = 0;  // (), [] and {}: inside them `<` and `>` are operators
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    if (c == '(' || c == '[' || c == '{') ++brackets;
    if (c == ')' || c == ']' || c == '}') --brackets;
    if (brackets == 0 && c == '<') ++depth;
    if (brackets == 0 && c == '>') --depth;
    if (c == ',' && depth == 0 && brackets == 0) {
      take(i);
      start = i + 1;
    }
  }
  take(written.size());
  // A `<` or `>` operator outside brackets can fool the count: the indices then name the cases.
  if (labels.size() != count) return std::vector<std::optional<std::string>>(count);
  return labels;
}

}  // namespace

namespace detail {

void register_rows(const SuiteLink* suite, const char* name, Position where, RowBody body, const void* table,
                   const testrun::detail::kinds::TextSpan* labels, std::size_t count) {
  std::vector<std::function<void()>> bodies;
  std::vector<std::optional<std::string>> row_labels;
  if (table != nullptr) {
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().tables.push_back(table);
  }
  for (std::size_t i = 0; i < count; ++i) {
    bodies.emplace_back([body, table, i] { body(table, i); });
    if (labels[i].data == nullptr) {
      row_labels.emplace_back(std::nullopt);
    } else {
      row_labels.emplace_back(std::string(labels[i].data, labels[i].size));
    }
  }
  register_each(suite, name, where, std::move(bodies), row_labels);
}

void register_types(const SuiteLink* suite, const char* name, Position where, void (*const* bodies)(),
                    std::size_t count, const char* types_written) {
  std::vector<std::function<void()>> functions(bodies, bodies + count);
  register_each(suite, name, where, std::move(functions), type_labels(types_written, count));
}

Registrar::Registrar(const SuiteLink* suite, const char* name, Position where, void (*body)(),
                     std::initializer_list<Attribute> attributes) {
  register_case(full_name(suite, name), name, where, body, attributes);
}

Registrar::Registrar(const SuiteLink* suite, const char* name, Position where, void (*body)(Bencher&),
                     std::initializer_list<Attribute> attributes) {
  model::TestCase test = make_case(full_name(suite, name), name, where, attributes);
  test.body = model::Benchmark{body};
  add(std::move(test));
}

}  // namespace detail

int run_registered_tests() {
  // From here panics are the runner's: the standard hook until a run installs its own.
  (void)checks::take_panic_hook();
  std::vector<model::TestCase> cases;
  std::vector<std::string> errors;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    cases = registry().cases;
    errors = registry().errors;
  }
  if (!errors.empty()) {
    // The first in text order, whichever file's static objects were built first.
    return core::report_rejection(*std::min_element(errors.begin(), errors.end()));
  }
  // By name, then by position: static objects of different files are built in an order the
  // toolchain picks, and it differs between systems; a name used twice is reported the same
  // way everywhere.
  std::sort(cases.begin(), cases.end(), [](const model::TestCase& a, const model::TestCase& b) {
    return std::tie(a.name, a.source_path, a.start_line, a.start_col) <
           std::tie(b.name, b.source_path, b.start_line, b.start_col);
  });
  for (std::size_t i = 1; i < cases.size(); ++i) {
    if (cases[i].name == cases[i - 1].name) {
      return core::report_rejection("two tests are named `" + cases[i].name + "`: at " + position_of(cases[i - 1]) +
                                    " and at " + position_of(cases[i]));
    }
  }
  return core::run_cases(std::move(cases), model::CliDialect::Framework);
}

}  // namespace testrun
