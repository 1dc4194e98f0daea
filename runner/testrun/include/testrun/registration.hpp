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
//
// Fixtures: the body is a member function of a fresh object of a class derived from the
// fixture, made (value-initialised) before the body and destroyed after it, also when the
// body fails; it sees the fixture's public and protected members. A check failing in the
// fixture's destructor needs that destructor declared noexcept(false).
//
//   struct Tokens { Tokenizer tokenizer{"a b"}; };
//   TESTRUN_TEST_F(Tokens, splits_at_spaces) { CHECK_EQ(tokenizer.count(), 2); }
//
// Table tests: one case per row, named `<test>::<label>`, or `<test>::<index>` (from 0) for
// a row without a label. The body takes the row's value; a parameter type with a comma
// needs an alias.
//
//   struct Sample { std::string_view text; int value; };
//   TESTRUN_TEST_TABLE(parses, const Sample& row, {{{"1", 1}}, {{"-7", -7}, "negative"}}) {
//     CHECK_EQ(parse(row.text), row.value);
//   }
//
// Typed tests: one case per type, named `<test>::<type as written>`.
//
//   TESTRUN_TEST_TYPED(round_trips, T, int, long, std::uint8_t) { CHECK_EQ(parse<T>("1"), T{1}); }
//
// Suites: the tests in a suite's block are registered as `<suite>::<test>` (nested suites
// as `<outer>::<inner>::<test>`). The block is a C++ namespace of that name, so a suite
// may be opened again, in the same file or another, and two suites may hold tests of the
// same name.
//
//   TESTRUN_SUITE(tokenizer) {
//     TESTRUN_TEST(empty_input) { ... }   // tokenizer::empty_input
//   }
//
// Skipping at run time: testrun::skip("no network here") (or TESTRUN_SKIP) ends the body,
// and the test is reported ignored with that reason.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "testrun/checks/check.hpp"
#include "testrun/checks/skip.hpp"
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

// Ends the running test's body; it is reported ignored with the reason (see checks/skip.hpp).
using checks::skip;

// One row of a table test: the value the body receives and, optionally, the label that
// names its case. Written `value` or `{value, "label"}`; a value of a struct type in its own
// braces: `{{"1", 1}}`, `{{"-7", -7}, "negative"}`.
template <class T>
struct Row {
  Row(T row_value) : value(std::move(row_value)) {}  // NOLINT: a bare value is a row
  Row(T row_value, std::string row_label) : value(std::move(row_value)), label(std::move(row_label)) {}

  T value;
  std::optional<std::string> label;
};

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

// The name of a suite, as a template argument.
template <std::size_t N>
struct SuiteName {
  char text[N];
  constexpr SuiteName(const char (&name)[N]) {  // NOLINT: implicit from the literal by design
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
};

// The suite a registration stands in, found by unqualified lookup of
// `testrun_current_suite`: NoSuite at global scope, Suite<outer, "name"> in a suite's block.
struct NoSuite {
  static std::string path() { return {}; }
};
template <class Outer, SuiteName Name>
struct Suite {
  static std::string path() {
    std::string outer = Outer::path();
    return outer.empty() ? std::string(Name.text) : outer + "::" + Name.text;
  }
};

template <class... Ts>
struct TypeList {};

// Registers one case: `name` is its full name, `identifier` the name as written at `where`.
void register_case(std::string name, std::string_view identifier, Position where, std::function<void()> body,
                   std::initializer_list<Attribute> attributes);

// Registers one case per row, `<test>::<label or index>`; no rows at all, or a label that
// cannot name a case (empty, or holding a control character), stops the program at start-up.
void register_rows(std::string_view suite, std::string_view name, Position where,
                   std::vector<std::function<void()>> bodies, const std::vector<std::optional<std::string>>& labels);

// The types of a typed test as written, one label each, or none when the text does not
// split into `count` of them.
std::vector<std::optional<std::string>> type_labels(std::string_view written, std::size_t count);

// Registers a registration macro's case(s) when its static object is built.
struct Registrar {
  Registrar(std::string_view suite, std::string_view name, Position where, void (*body)(),
            std::initializer_list<Attribute> attributes);
  Registrar(std::string_view suite, std::string_view name, Position where, void (*body)(runner::Bencher&),
            std::initializer_list<Attribute> attributes);

  // A table test: the rows are copied once and shared by their cases.
  template <class P>
  requires(!std::is_same_v<std::remove_cvref_t<P>, runner::Bencher>)
      Registrar(std::string_view suite, std::string_view name, Position where, void (*body)(P),
                const std::type_identity_t<std::vector<Row<std::remove_cvref_t<P>>>>& rows) {
    auto shared = std::make_shared<const std::vector<Row<std::remove_cvref_t<P>>>>(rows);
    std::vector<std::function<void()>> bodies;
    std::vector<std::optional<std::string>> labels;
    for (std::size_t i = 0; i < shared->size(); ++i) {
      bodies.emplace_back([shared, i, body] { body((*shared)[i].value); });
      labels.push_back((*shared)[i].label);
    }
    register_rows(suite, name, where, std::move(bodies), labels);
  }

  // A typed test: `body` is a template lambda calling the test's function template.
  template <class... Ts, class Body>
  Registrar(TypeList<Ts...>, std::string_view suite, std::string_view name, std::string_view types_written,
            Position where, Body) {
    std::vector<std::function<void()>> bodies{std::function<void()>([] { Body{}.template operator()<Ts>(); })...};
    register_rows(suite, name, where, std::move(bodies), type_labels(types_written, sizeof...(Ts)));
  }
};

}  // namespace detail
}  // namespace testrun

// Outside every suite; TESTRUN_SUITE declares its own in its namespace. An alias may be
// declared again to the same type, so every file and every suite block can hold it.
using testrun_current_suite = ::testrun::detail::NoSuite;

#define TESTRUN_DETAIL_POSITION(macro_name_length) \
  (::testrun::detail::Position{TESTRUN_SOURCE_PATH, TESTRUN_HERE_LINE(), TESTRUN_HERE_COLUMN() + (macro_name_length)})

#define TESTRUN_TEST(name, ...)                                                                                \
  static void testrun_test_##name();                                                                           \
  static const ::testrun::detail::Registrar testrun_registrar_##name{                                          \
      testrun_current_suite::path(), #name, TESTRUN_DETAIL_POSITION(13), &testrun_test_##name, {__VA_ARGS__}}; \
  static void testrun_test_##name()

#define TESTRUN_BENCH(name, bencher, ...)                                                                       \
  static void testrun_bench_##name(::testrun::runner::Bencher&);                                                \
  static const ::testrun::detail::Registrar testrun_registrar_##name{                                           \
      testrun_current_suite::path(), #name, TESTRUN_DETAIL_POSITION(14), &testrun_bench_##name, {__VA_ARGS__}}; \
  static void testrun_bench_##name(::testrun::runner::Bencher& bencher)

// The recorded position is that of the test's name, after the fixture's name and ", ".
#define TESTRUN_TEST_F(fixture, name, ...)                                                          \
  namespace {                                                                                       \
  struct testrun_fixture_##name final : fixture {                                                   \
    void testrun_body();                                                                            \
  };                                                                                                \
  }                                                                                                 \
  static void testrun_test_##name() { std::make_unique<testrun_fixture_##name>()->testrun_body(); } \
  static const ::testrun::detail::Registrar testrun_registrar_##name{                               \
      testrun_current_suite::path(),                                                                \
      #name,                                                                                        \
      TESTRUN_DETAIL_POSITION(static_cast<::std::uint32_t>(16 + sizeof(#fixture))),                 \
      &testrun_test_##name,                                                                         \
      {__VA_ARGS__}};                                                                               \
  void testrun_fixture_##name::testrun_body()

#define TESTRUN_TEST_TABLE(name, parameter, ...)                                                              \
  static void testrun_table_##name(parameter);                                                                \
  static const ::testrun::detail::Registrar testrun_registrar_##name{                                         \
      testrun_current_suite::path(), #name, TESTRUN_DETAIL_POSITION(19), &testrun_table_##name, __VA_ARGS__}; \
  static void testrun_table_##name(parameter)

#define TESTRUN_TEST_TYPED(name, type_parameter, ...)                      \
  template <class type_parameter>                                          \
  static void testrun_typed_##name();                                      \
  static const ::testrun::detail::Registrar testrun_registrar_##name{      \
      ::testrun::detail::TypeList<__VA_ARGS__>{},                          \
      testrun_current_suite::path(),                                       \
      #name,                                                               \
      #__VA_ARGS__,                                                        \
      TESTRUN_DETAIL_POSITION(19),                                         \
      []<class testrun_type>() { testrun_typed_##name<testrun_type>(); }}; \
  template <class type_parameter>                                          \
  static void testrun_typed_##name()

// Opens the suite's block: `TESTRUN_SUITE(name) { ...tests... }`.
#define TESTRUN_SUITE(name)                                                                     \
  using testrun_outer_suite_of_##name = testrun_current_suite;                                  \
  namespace name {                                                                              \
  using testrun_current_suite = ::testrun::detail::Suite<testrun_outer_suite_of_##name, #name>; \
  }                                                                                             \
  namespace name

#define TESTRUN_SKIP(reason) ::testrun::checks::skip(reason)
