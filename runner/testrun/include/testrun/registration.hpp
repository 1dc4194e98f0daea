#pragma once
// Tests that register themselves where they are defined:
//
//   TESTRUN_TEST(parses_empty_input) { CHECK(parse("").empty()); }
//   TESTRUN_TEST(slow_round_trip, testrun::ignore("takes a minute")) { ... }
//   TESTRUN_TEST(rejects_bad_input, testrun::should_panic("bad input")) { parse("?"); }
//   TESTRUN_BENCH(sorting, bencher) { bencher.iter([] { sort_sample(); }); }
//
// The registered name is the function's name; the recorded position is that of the name in
// the source (written right after the parenthesis), the path as the compiler gives it
// (relative to the source root with the testrun package's flags). Registration order does
// not matter: run_registered_tests hands the runner every case in ascending name order.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "testrun/checks/check.hpp"
#include "testrun/model/test_case.hpp"
#include "testrun/runner/bench.hpp"

namespace testrun {

// Something a test case can carry besides its body.
struct Attribute {
  enum class Kind : std::uint8_t { Ignore, ShouldPanic } kind;
  std::optional<std::string> text;
};

// Not run unless asked for (--ignored, --include-ignored); the reason is shown beside it.
inline Attribute ignore(std::optional<std::string> reason = std::nullopt) {
  return {Attribute::Kind::Ignore, std::move(reason)};
}

// Passes only when the body panics, and, with a text, only when the panic message holds it.
inline Attribute should_panic(std::optional<std::string> expected = std::nullopt) {
  return {Attribute::Kind::ShouldPanic, std::move(expected)};
}

// Runs every registered case with the process's command line, as runner::run_static_tests
// does, with every option open (--format json|junit, --shuffle, --fail-fast, --report-time
// need no -Z unstable-options here): returns main's status when the process is to end with
// success, and ends it itself otherwise. Two cases of the same name are an error at start-up
// (status 101).
int run_registered_tests();

namespace detail {

// Where a registration macro stands: the column is that of the macro's name, so the test's
// own name starts `offset` columns further on.
struct Position {
  const char* file;
  std::uint32_t line;
  std::uint32_t column;
};

// Registers one case when a registration macro's static object is built.
struct Registrar {
  Registrar(std::string_view name, Position where, void (*body)(), std::initializer_list<Attribute> attributes);
  Registrar(std::string_view name, Position where, void (*body)(runner::Bencher&),
            std::initializer_list<Attribute> attributes);
};

}  // namespace detail
}  // namespace testrun

#define TESTRUN_DETAIL_POSITION(macro_name_length) \
  (::testrun::detail::Position{TESTRUN_SOURCE_PATH, TESTRUN_HERE_LINE(), TESTRUN_HERE_COLUMN() + (macro_name_length)})

#define TESTRUN_TEST(name, ...)                                                 \
  static void testrun_test_##name();                                            \
  static const ::testrun::detail::Registrar testrun_registrar_##name{           \
      #name, TESTRUN_DETAIL_POSITION(13), &testrun_test_##name, {__VA_ARGS__}}; \
  static void testrun_test_##name()

#define TESTRUN_BENCH(name, bencher, ...)                                        \
  static void testrun_bench_##name(::testrun::runner::Bencher&);                 \
  static const ::testrun::detail::Registrar testrun_registrar_##name{            \
      #name, TESTRUN_DETAIL_POSITION(14), &testrun_bench_##name, {__VA_ARGS__}}; \
  static void testrun_bench_##name(::testrun::runner::Bencher& bencher)
