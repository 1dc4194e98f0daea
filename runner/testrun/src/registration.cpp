#include "testrun/registration.hpp"

#include <algorithm>
#include <ios>
#include <mutex>
#include <span>
#include <tuple>
#include <vector>

#include "testrun/checks/panic.hpp"
#include "testrun/checks/panic_report.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "testrun/runner/entry.hpp"
#include "testrun/runner/internal/exits.hpp"

namespace testrun {
namespace {

// Filled while static objects are built, which may happen on more than one thread when a
// program loads code late.
struct Registry {
  std::mutex mutex;
  std::vector<model::TestCase> cases;
};

Registry& registry() {
  static auto* instance = new Registry;  // never destroyed: registrars may outlive main
  return *instance;
}

model::TestCase make_case(std::string_view name, detail::Position where, std::initializer_list<Attribute> attributes) {
  model::TestCase test;
  test.name = std::string(name);
  test.source_path = where.file;
  test.start_line = where.line;
  test.start_col = where.column;
  test.end_line = where.line;
  test.end_col = where.column + name.size();
  test.category = model::TestCategory::Unit;
  for (const Attribute& attribute : attributes) {
    switch (attribute.kind) {
      case Attribute::Kind::Ignore:
        test.ignore = true;
        test.ignore_message = attribute.text;
        break;
      case Attribute::Kind::ShouldPanic:
        if (attribute.text) {
          test.panic_expectation = model::MustPanicWith{*attribute.text};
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
  runner::exit_with_failure();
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
  return test.source_path + ":" + std::to_string(test.start_line) + ":" + std::to_string(test.start_col);
}

}  // namespace

namespace detail {

Registrar::Registrar(std::string_view name, Position where, void (*body)(),
                     std::initializer_list<Attribute> attributes) {
  model::TestCase test = make_case(name, where, attributes);
  test.body = model::PlainTest{[body]() -> std::optional<std::string> {
    body();
    return std::nullopt;
  }};
  add(std::move(test));
}

Registrar::Registrar(std::string_view name, Position where, void (*body)(runner::Bencher&),
                     std::initializer_list<Attribute> attributes) {
  model::TestCase test = make_case(name, where, attributes);
  test.body = model::Benchmark{body};
  add(std::move(test));
}

}  // namespace detail

int run_registered_tests() {
  // From here panics are the runner's: the standard hook until a run installs its own.
  (void)checks::take_panic_hook();
  std::vector<model::TestCase> cases;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    cases = registry().cases;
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
      runner::exit_with_rejection("two tests are named `" + cases[i].name + "`: at " + position_of(cases[i - 1]) +
                                  " and at " + position_of(cases[i]));
    }
  }
  runner::run_static_tests(std::span<const model::TestCase>(cases), model::CliDialect::Framework);
  return 0;
}

}  // namespace testrun
