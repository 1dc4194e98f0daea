#pragma once
// Tests that register themselves where they are defined:
//
//   TESTRUN_TEST(parses_empty_input) { CHECK(parse("").empty()); }
//   TESTRUN_TEST(slow_round_trip, testrun::ignore("takes a minute")) { ... }
//   TESTRUN_TEST(rejects_bad_input, testrun::should_panic("bad input")) { parse("?"); }
//   TESTRUN_BENCH(sorting, bencher) { bencher.iter([] { sort_sample(); }); }
//
// The registered name is the function's name; the recorded position is that of the name in
// the source as it stands when written right after the parenthesis (after the fixture's name
// and ", " in TESTRUN_TEST_F): the line of the macro's name and the column after its opening,
// the same under g++ and clang++. A name written elsewhere (after a blank, on the next line)
// is recorded at that place all the same: the compilers tell where a macro stands, not where
// its arguments do. The path is the one the compiler gives (relative to the source root with
// the testrun package's flags). Registration order does not matter: run_registered_tests
// hands the runner every case in ascending name order.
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
#include <initializer_list>

#include "testrun/bencher.hpp"
#include "testrun/check.hpp"
#include "testrun/detail/type_kinds.hpp"
#include "testrun/skip.hpp"

namespace testrun {

// Something a test case can carry besides its body. Its text is read while the test is
// registered, so it may be a temporary.
struct Attribute {
  enum class Kind : std::uint8_t { Ignore, ShouldPanic } kind;
  const char* text = nullptr;  // absent when null
  std::size_t size = 0;
};

// Not run unless asked for (--ignored, --include-ignored); the reason is shown beside it.
inline Attribute ignore() { return {Attribute::Kind::Ignore}; }
template <detail::kinds::char_text Reason>
Attribute ignore(const Reason& reason) {
  const detail::kinds::TextSpan text = detail::kinds::span_of(reason);
  return {Attribute::Kind::Ignore, text.data, text.size};
}

// Passes only when the body panics, and, with a text, only when the panic message holds it.
inline Attribute should_panic() { return {Attribute::Kind::ShouldPanic}; }
template <detail::kinds::char_text Expected>
Attribute should_panic(const Expected& expected) {
  const detail::kinds::TextSpan text = detail::kinds::span_of(expected);
  return {Attribute::Kind::ShouldPanic, text.data, text.size};
}

// One row of a table test: the value the body receives and, optionally, the label that
// names its case. Written `value` or `{value, "label"}`; a value of a struct type in its own
// braces: `{{"1", 1}}`, `{{"-7", -7}, "negative"}`. The label is read while the test is
// registered.
template <class T>
struct Row {
  Row(T row_value) : value(static_cast<T&&>(row_value)) {}  // NOLINT: a bare value is a row
  template <detail::kinds::char_text Label>
  Row(T row_value, const Label& row_label)
      : value(static_cast<T&&>(row_value)), label(detail::kinds::span_of(row_label)) {}

  T value;
  detail::kinds::TextSpan label{nullptr, 0};  // no label when data is null
};

// Runs every registered case with the process's command line, as core::run_static_tests
// does, with every option open (--format json|junit, --shuffle, --fail-fast, --report-time
// need no -Z unstable-options here): returns main's status, 0 or 101. A run that left
// worker threads running (fail-fast) or a panic on the main thread ends the process itself
// instead, since returning from main would destroy what those threads may still use. Two
// cases of the same name are an error at start-up (status 101).
int run_registered_tests();

namespace detail {

// Where a test's name stands: its file, line and column.
struct Position {
  const char* file;
  std::uint32_t line;
  std::uint32_t column;
};

// The line and column of a registration macro's name, as constants that the declaration
// its object-like half opens carries to its function-like half (see TESTRUN_DETAIL_AT).
template <std::uint32_t Line, std::uint32_t Column>
struct MacroAt {
  static constexpr std::uint32_t line = Line;
  static constexpr std::uint32_t column = Column;
};

// The name of a suite, as a template argument.
template <std::size_t N>
struct SuiteName {
  char text[N];
  constexpr SuiteName(const char (&name)[N]) {  // NOLINT: implicit from the literal by design
    for (std::size_t i = 0; i < N; ++i) text[i] = name[i];
  }
};

// A suite and the one it stands in, as a chain of names from the innermost out.
struct SuiteLink {
  const SuiteLink* outer;
  const char* name;
};

// The suite a registration stands in, found by unqualified lookup of
// `testrun_current_suite`: NoSuite at global scope, Suite<outer, "name"> in a suite's block.
struct NoSuite {
  static constexpr const SuiteLink* link = nullptr;
};
template <class Outer, SuiteName Name>
struct Suite {
  static constexpr SuiteLink node{Outer::link, Name.text};
  static constexpr const SuiteLink* link = &node;
};

template <class... Ts>
struct TypeList {};

// A row's body: runs case `index` of the table at `table`.
using RowBody = void (*)(const void* table, std::size_t index);

// Registers one case per row, `<test>::<label or index>`, `labels` holding one per row (a
// null data: none); no rows at all, or a label that cannot name a case (empty, or holding
// a control character), stops the program at start-up. The table is kept for the life of
// the program.
void register_rows(const SuiteLink* suite, const char* name, Position where, RowBody body, const void* table,
                   const detail::kinds::TextSpan* labels, std::size_t count);

// Registers one case per type of a typed test, labelled by the types as written.
void register_types(const SuiteLink* suite, const char* name, Position where, void (*const* bodies)(),
                    std::size_t count, const char* types_written);

// A table's rows, copied once for the life of the program: its cases run them later.
template <class P, class V>
struct Table {
  void (*body)(P);
  const V* const* values;

  static void run(const void* table, std::size_t index) {
    const Table& self = *static_cast<const Table*>(table);
    self.body(*self.values[index]);
  }
};

// A fresh fixture for one run of the body: made (value-initialised) before it, destroyed
// after it, also when the body fails.
template <class Fixture>
void run_fixture() {
  Fixture* fixture = new Fixture();
  try {
    fixture->testrun_body();
  } catch (...) {
    delete fixture;
    throw;
  }
  delete fixture;
}

template <class Body, class T>
void run_typed() {
  Body{}.template operator()<T>();
}

// Registers a registration macro's case(s) when its static object is built.
struct Registrar {
  Registrar(const SuiteLink* suite, const char* name, Position where, void (*body)(),
            std::initializer_list<Attribute> attributes);
  Registrar(const SuiteLink* suite, const char* name, Position where, void (*body)(Bencher&),
            std::initializer_list<Attribute> attributes);

  // A table test, its rows written in braces.
  template <class P>
  requires(!detail::kinds::same<detail::kinds::remove_cvref<P>, Bencher>)
      Registrar(const SuiteLink* suite, const char* name, Position where, void (*body)(P),
                std::initializer_list<Row<detail::kinds::remove_cvref<P>>> rows) {
    register_table(suite, name, where, body, rows);
  }

  // A table test whose rows are a range of Row values (a std::vector, an array).
  template <class P, class Rows>
  requires(!detail::kinds::same<detail::kinds::remove_cvref<P>, Bencher>)
      Registrar(const SuiteLink* suite, const char* name, Position where, void (*body)(P), const Rows& rows) {
    register_table(suite, name, where, body, rows);
  }

  // A typed test: `body` is a template lambda calling the test's function template.
  template <class... Ts, class Body>
  Registrar(TypeList<Ts...>, const SuiteLink* suite, const char* name, const char* types_written, Position where,
            Body) {
    static void (*const bodies[])() = {&run_typed<Body, Ts>..., nullptr};
    register_types(suite, name, where, bodies, sizeof...(Ts), types_written);
  }

private:
  template <class P, class Rows>
  static void register_table(const SuiteLink* suite, const char* name, Position where, void (*body)(P),
                             const Rows& rows) {
    using V = detail::kinds::remove_cvref<P>;
    std::size_t count = 0;
    for (const Row<V>& row : rows) {
      (void)row;
      ++count;
    }
    if (count == 0) {
      register_rows(suite, name, where, nullptr, nullptr, nullptr, 0);
      return;
    }
    const V** values = new const V*[count];
    auto* labels = new detail::kinds::TextSpan[count];
    std::size_t i = 0;
    for (const Row<V>& row : rows) {
      values[i] = new V(row.value);
      labels[i] = row.label;
      ++i;
    }
    const auto* table = new Table<P, V>{body, values};
    register_rows(suite, name, where, &Table<P, V>::run, table, labels, count);
    delete[] labels;
  }
};

}  // namespace detail
}  // namespace testrun

// Outside every suite; TESTRUN_SUITE declares its own in its namespace. An alias may be
// declared again to the same type, so every file and every suite block can hold it.
using testrun_current_suite = ::testrun::detail::NoSuite;

// A registration macro is an object-like macro, its name, that opens the declaration of a
// MacroAt holding its own line and column, and ends in the function-like macro that takes the
// test's name and declares that constant first: the compilers give the position of the name
// of an object-like macro alike, and inside a function-like one's parentheses neither gives
// the position of an argument (see TESTRUN_HERE_LINE). The name's column is then counted on
// from there over the macro's opening as it is written with the name right after it.
#define TESTRUN_DETAIL_AT static constexpr ::testrun::detail::MacroAt<TESTRUN_HERE_LINE(), TESTRUN_HERE_COLUMN()>
#define TESTRUN_DETAIL_POSITION(name, opening)                              \
  (::testrun::detail::Position{TESTRUN_SOURCE_PATH, testrun_at_##name.line, \
                               testrun_at_##name.column + static_cast<::std::uint32_t>(sizeof(opening) - 1)})

#define TESTRUN_TEST TESTRUN_DETAIL_AT TESTRUN_DETAIL_TEST
#define TESTRUN_DETAIL_TEST(name, ...)                                                                               \
  testrun_at_##name{};                                                                                               \
  static void testrun_test_##name();                                                                                 \
  static const ::testrun::detail::Registrar testrun_registrar_##name{testrun_current_suite::link,                    \
                                                                     #name,                                          \
                                                                     TESTRUN_DETAIL_POSITION(name, "TESTRUN_TEST("), \
                                                                     &testrun_test_##name,                           \
                                                                     {__VA_ARGS__}};                                 \
  static void testrun_test_##name()

#define TESTRUN_BENCH TESTRUN_DETAIL_AT TESTRUN_DETAIL_BENCH
#define TESTRUN_DETAIL_BENCH(name, bencher, ...)                                                                      \
  testrun_at_##name{};                                                                                                \
  static void testrun_bench_##name(::testrun::Bencher&);                                                              \
  static const ::testrun::detail::Registrar testrun_registrar_##name{testrun_current_suite::link,                     \
                                                                     #name,                                           \
                                                                     TESTRUN_DETAIL_POSITION(name, "TESTRUN_BENCH("), \
                                                                     &testrun_bench_##name,                           \
                                                                     {__VA_ARGS__}};                                  \
  static void testrun_bench_##name(::testrun::Bencher& bencher)

// The test's name is written after the fixture's name and ", ".
#define TESTRUN_TEST_F TESTRUN_DETAIL_AT TESTRUN_DETAIL_TEST_F
#define TESTRUN_DETAIL_TEST_F(fixture, name, ...)                                                 \
  testrun_at_##name{};                                                                            \
  namespace {                                                                                     \
  struct testrun_fixture_##name final : fixture {                                                 \
    void testrun_body();                                                                          \
  };                                                                                              \
  }                                                                                               \
  static void testrun_test_##name() { ::testrun::detail::run_fixture<testrun_fixture_##name>(); } \
  static const ::testrun::detail::Registrar testrun_registrar_##name{                             \
      testrun_current_suite::link,                                                                \
      #name,                                                                                      \
      TESTRUN_DETAIL_POSITION(name, "TESTRUN_TEST_F(" #fixture ", "),                             \
      &testrun_test_##name,                                                                       \
      {__VA_ARGS__}};                                                                             \
  void testrun_fixture_##name::testrun_body()

#define TESTRUN_TEST_TABLE TESTRUN_DETAIL_AT TESTRUN_DETAIL_TEST_TABLE
#define TESTRUN_DETAIL_TEST_TABLE(name, parameter, ...)                                                                \
  testrun_at_##name{};                                                                                                 \
  static void testrun_table_##name(parameter);                                                                         \
  static const ::testrun::detail::Registrar testrun_registrar_##name{                                                  \
      testrun_current_suite::link, #name, TESTRUN_DETAIL_POSITION(name, "TESTRUN_TEST_TABLE("), &testrun_table_##name, \
      __VA_ARGS__};                                                                                                    \
  static void testrun_table_##name(parameter)

#define TESTRUN_TEST_TYPED TESTRUN_DETAIL_AT TESTRUN_DETAIL_TEST_TYPED
#define TESTRUN_DETAIL_TEST_TYPED(name, type_parameter, ...)               \
  testrun_at_##name{};                                                     \
  template <class type_parameter>                                          \
  static void testrun_typed_##name();                                      \
  static const ::testrun::detail::Registrar testrun_registrar_##name{      \
      ::testrun::detail::TypeList<__VA_ARGS__>{},                          \
      testrun_current_suite::link,                                         \
      #name,                                                               \
      #__VA_ARGS__,                                                        \
      TESTRUN_DETAIL_POSITION(name, "TESTRUN_TEST_TYPED("),                \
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

#define TESTRUN_SKIP(reason) ::testrun::skip(reason)
