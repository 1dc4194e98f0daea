// The registered cases themselves: their registry entries, the layout of their source file,
// that they pass against the real projection, and that each check fails with its exact
// report and position when the projection is broken on purpose.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/dashboard/projection.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/model/test_case.hpp"

namespace {

// Applied to every card list the cases get; empty means the real projection.
std::function<void(std::vector<app::dashboard::DashboardCard>&)> g_breakage;

// Stands in for project_snapshots inside the included cases. It first computes the real cards and
// then lets g_breakage alter them, so a broken run differs from a good one only by that one
// change.
std::vector<app::dashboard::DashboardCard> projection_under_test(
    std::span<const app::dashboard::OrderSnapshot> snapshots, std::string_view store_slug,
    app::dashboard::TimePoint now) {
  std::vector<app::dashboard::DashboardCard> cards = app::dashboard::project_snapshots(snapshots, store_slug, now);
  // Calling an empty std::function throws std::bad_function_call, so the unbroken path has to be
  // tested for here.
  if (g_breakage) g_breakage(cards);
  return cards;
}

}  // namespace

#define DASHBOARD_PROJECTION_TESTS_NO_MAIN
// Must be defined before the include below: the cases file falls back to the real projection only
// when this macro is not set. The unqualified name resolves because both pieces end up in the
// unnamed namespace of this one translation unit.
#define DASHBOARD_PROJECTION_UNDER_TEST projection_under_test
#include "../dashboard_projection_tests.cpp"

namespace {

// PROJECT_SOURCE_DIR is joined by literal concatenation, so the build has to define it as a quoted
// string.
const std::string CASES_SOURCE = PROJECT_SOURCE_DIR "/crates/app/tests/dashboard_projection_tests.cpp";
// Written out separately from TESTRUN_SOURCE_PATH, so a change to that macro shows up as a failure
// here. It is compared both with the registry entries and with the location a panic carries.
const std::string CASES_PATH = "crates\\app\\tests\\dashboard_projection_tests";

// Element i holds line i + 1, without its newline. A file that cannot be opened gives an empty
// vector rather than an error, so the caller has to check the size.
std::vector<std::string> source_lines() {
  std::ifstream in(CASES_SOURCE);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// How a case failed and where. Line and column are 1-based for a panic; both are 0 when the case
// body returned a message, which carries no position.
struct Failure {
  std::string message;
  std::uint32_t line;
  std::uint32_t column;
  friend bool operator==(const Failure&, const Failure&) = default;
};

// Lets gtest print a mismatch readably, for example 75:5 assertion failed: !card.stale.
std::ostream& operator<<(std::ostream& out, const Failure& failure) {
  return out << failure.line << ":" << failure.column << " " << failure.message;
}

// Runs one registered case through its body, as the runner would, and returns how it
// failed, if it did. The panic hook is silenced: only the panic value matters here.
std::optional<Failure> run_registered(std::size_t index) {
  // The hook is shared state, so the one in place is kept and put back before returning.
  const testrun::checks::PanicHook previous = testrun::checks::take_panic_hook();
  testrun::checks::set_panic_hook([](const testrun::checks::PanicInfo&) {});
  std::optional<Failure> failure;
  try {
    const std::optional<std::string> result =
        std::get<testrun::model::PlainTest>(REGISTERED_TESTS.at(index)->body).run();
    // A body reports failure in two ways: by returning a text, handled here, or by panicking out
    // of a check, handled in the catch below.
    if (result) failure = Failure{*result, 0, 0};
  } catch (const testrun::Panic& raised) {
    testrun::panic_caught();
    // A non-fatal expectation: a wrong path fails the calling test, but the failure is still built
    // and returned for comparison.
    EXPECT_EQ(raised.location().file, CASES_PATH);
    failure = Failure{testrun::checks::panic_text(raised), raised.location().line, raised.location().column};
  }
  testrun::checks::set_panic_hook(previous);
  return failure;
}

class RegisteredCases : public ::testing::Test {
protected:
  // g_breakage is a global that outlives the test. Without this reset, the last breakage set by
  // one test would leak into whichever test runs next in the same process, and the cases would
  // fail there for no visible reason.
  void TearDown() override { g_breakage = nullptr; }
};

TEST_F(RegisteredCases, RegistryDescribesTheFiveCasesInNameOrder) {
  const struct {
    std::string_view name;
    std::uint64_t line;
    std::uint64_t end_col;
  } expected[] = {
      {"dashboard_projection_maps_snapshot_fields", 34, 45},
      {"dashboard_projection_tests_flags_partial_payloads_as_missing", 80, 64},
      {"dashboard_projection_tests_missing_note_uses_missing_note_state", 102, 67},
      {"project_snapshot_constructs_shopify_customer_url_from_id_and_slug", 123, 69},
      {"project_snapshot_returns_none_urls_when_ids_absent", 140, 54},
  };
  // Fatal on purpose, since the loop below indexes expected by registry position and would read
  // past its end if the registry were longer.
  ASSERT_EQ(REGISTERED_TESTS.size(), std::size(expected));
  for (std::size_t i = 0; i < REGISTERED_TESTS.size(); ++i) {
    const testrun::model::TestCase& test = *REGISTERED_TESTS[i];
    SCOPED_TRACE(test.name);
    EXPECT_EQ(test.name, expected[i].name);
    EXPECT_EQ(test.source_path, CASES_PATH);
    EXPECT_EQ(test.start_line, expected[i].line);
    EXPECT_EQ(test.start_col, 4U);
    EXPECT_EQ(test.end_line, expected[i].line);
    EXPECT_EQ(test.end_col, expected[i].end_col);
    // The end column is exclusive. The first name has 41 characters and starts in column 4, so its
    // end column is 4 + 41 = 45.
    EXPECT_EQ(test.end_col, test.start_col + test.name.size());
    EXPECT_FALSE(test.ignore);
    EXPECT_EQ(test.ignore_message, std::nullopt);
    EXPECT_TRUE(std::holds_alternative<testrun::model::NoPanic>(test.panic_expectation));
    EXPECT_FALSE(test.compile_fail);
    EXPECT_FALSE(test.no_run);
    EXPECT_EQ(test.category, testrun::model::TestCategory::Integration);
    EXPECT_EQ(test.name_fill, testrun::model::NameFill::None);
    // run_registered takes the body out with std::get, which throws for any other alternative.
    ASSERT_TRUE(std::holds_alternative<testrun::model::PlainTest>(test.body));
    if (i > 0) {
      // Strictly less, so this rules out duplicate names as well as a wrong order.
      EXPECT_LT(REGISTERED_TESTS[i - 1]->name, test.name);
    }
  }
}

TEST_F(RegisteredCases, SourceLayoutMatchesTheRegistryAndTheReportedPositions) {
  const std::vector<std::string> lines = source_lines();
  // Stops with the path in the message when the file could not be read or is too short. The
  // highest line looked for below is 145.
  ASSERT_GT(lines.size(), 146U) << CASES_SOURCE;

  // Each name stands where the registry says, as the name of a function definition.
  for (const testrun::model::TestCase* test : REGISTERED_TESTS) {
    // Registry lines and columns count from 1, while vector and string indexes count from 0, hence
    // the subtractions here and below.
    const std::string& line = lines.at(test->start_line - 1);
    EXPECT_EQ(line.substr(test->start_col - 1, test->end_col - test->start_col), test->name);
    EXPECT_EQ(line.substr(0, test->start_col - 1), "fn ") << line;
    // Compares the whole rest of the line, so even a trailing space or comment after the brace
    // fails.
    EXPECT_EQ(line.substr(test->end_col - 1), "() {") << line;
  }

  // Every check in the file, and nothing else, stands at one of the reported positions.
  const std::set<std::pair<std::size_t, std::size_t>> expected = {
      {69, 5}, {70, 32}, {71, 5},   {72, 5},  {73, 5},  {74, 5},   {75, 5},  {76, 5},  {94, 32},  {95, 5},  {96, 5},
      {97, 5}, {98, 5},  {117, 32}, {118, 5}, {119, 5}, {134, 32}, {135, 5}, {136, 5}, {143, 32}, {144, 5}, {145, 5},
  };
  std::set<std::pair<std::size_t, std::size_t>> found;
  // The word boundary and the opening parenthesis make this match complete macro names only. It
  // reads plain text, so a check mentioned with its parenthesis in a comment would count too.
  const std::regex check(R"(\b(CHECK|CHECK_EQ|CHECK_NE|CHECKED_INDEX)\()");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (auto it = std::sregex_iterator(lines[i].begin(), lines[i].end(), check); it != std::sregex_iterator(); ++it) {
      found.emplace(i + 1, static_cast<std::size_t>(it->position()) + 1);
    }
  }
  // Comparing whole sets works both ways: a check that moved or vanished fails, and so does a new
  // one missing from the list. Any edit that shifts lines in the cases file needs this list, the
  // registry and the failure table below updated together.
  EXPECT_EQ(found, expected);
}

TEST_F(RegisteredCases, AllFivePassAgainstTheProjection) {
  for (std::size_t i = 0; i < REGISTERED_TESTS.size(); ++i) {
    EXPECT_EQ(run_registered(i), std::nullopt) << REGISTERED_TESTS[i]->name;
  }
}

TEST_F(RegisteredCases, BaseSnapshotSetsOnlyIdAndNameAndTimesCountFromTheEpoch) {
  app::dashboard::OrderSnapshot expected;
  expected.id = "r-2";
  expected.customer_name = "Taylor";
  // The expected value is default-constructed and then given two fields, so a fixture that filled
  // in anything else would compare unequal.
  EXPECT_EQ(base_snapshot("r-2", "Taylor"), expected);
  const app::dashboard::OrderSnapshot empty = base_snapshot("", "");
  EXPECT_EQ(empty, app::dashboard::OrderSnapshot{});
  const std::vector<app::dashboard::DashboardCard> cards =
      app::dashboard::project_snapshots(std::span(&empty, 1), "", epoch_plus(0));
  // Fatal, because cards[0] is read next.
  ASSERT_EQ(cards.size(), 1U);
  EXPECT_EQ(cards[0].customer_initial, "?");
  // Shows that the argument counts seconds and not clock ticks, using the time from the
  // partial-payload case.
  EXPECT_EQ(epoch_plus(43'203).time_since_epoch(), std::chrono::seconds(43'203));
}

// Equality report of two debug texts.
std::string equality(std::string_view left, std::string_view right) {
  // The arguments are debug texts, so strings arrive already quoted and optionals as Some(...) or
  // None. Left is the value the case got, right the one it wanted.
  return "assertion `left == right` failed\n  left: " + std::string(left) + "\n right: " + std::string(right);
}

using app::dashboard::CardReadiness;
using app::dashboard::DashboardCard;
using Cards = std::vector<DashboardCard>;

// Hands out references, so the change lands in the list itself. An empty list is left as it is.
void each_card(Cards& cards, const std::function<void(DashboardCard&)>& change) {
  for (DashboardCard& card : cards) change(card);
}

TEST_F(RegisteredCases, BrokenProjectionsFailEachCheckWithItsExactReport) {
  // The expected links start from the same constant the case uses, so the reports match whatever
  // base the build sets.
  const std::string admin = STORE_ADMIN_BASE_URL;
  const std::string index_text = "index out of bounds: the len is 0 but the index is 0";
  // One row per deliberate change to the cards. Within a row, expected[i] belongs to
  // REGISTERED_TESTS[i], and nullopt means that case must still pass because it does not check the
  // changed property.
  const struct {
    const char* name;
    std::function<void(Cards&)> breakage;
    // Only the first failing check appears, as its panic ends the case. With no cards, the first
    // case stops at its size check in 69:5, while the others have no such check and stop at
    // CHECKED_INDEX in column 32.
    std::optional<Failure> expected[5];
  } cases[] = {
      {"no cards",
       [](Cards& cards) { cards.clear(); },
       {Failure{equality("0", "1"), 69, 5}, Failure{index_text, 94, 32}, Failure{index_text, 117, 32},
        Failure{index_text, 134, 32}, Failure{index_text, 143, 32}}},
      {"a card too many",
       [](Cards& cards) { cards.push_back(cards.front()); },
       {Failure{equality("2", "1"), 69, 5}, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"customer name",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.customer_name = "Alex"; }); },
       {Failure{equality(R"("Alex")", R"("Morgan")"), 71, 5}, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {"shipping status",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.shipping_status += "\t"; }); },
       {Failure{equality(R"("In Transit\t")", R"("In Transit")"), 72, 5},
        Failure{equality(R"("Missing\t")", R"("Missing")"), 95, 5}, std::nullopt, std::nullopt, std::nullopt}},
      {"status date",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.status_date = std::nullopt; }); },
       {Failure{equality("None", R"(Some("2026-02-27"))"), 73, 5}, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt}},
      {"note summary",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.note_summary = "  Packed \"x\""; }); },
       {Failure{equality(R"("  Packed \"x\"")", R"("Packed and waiting pickup")"), 74, 5},
        Failure{equality(R"("  Packed \"x\"")", R"("Missing")"), 96, 5},
        Failure{equality(R"("  Packed \"x\"")", R"("Missing")"), 119, 5}, std::nullopt, std::nullopt}},
      {"staleness",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.stale = !c.stale; }); },
       {Failure{"assertion failed: !card.stale", 75, 5}, Failure{"assertion failed: card.stale", 98, 5}, std::nullopt,
        std::nullopt, std::nullopt}},
      {"readiness",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.readiness = CardReadiness::MissingImage; }); },
       {Failure{equality("MissingImage", "Ready"), 76, 5},
        Failure{equality("MissingImage", "MissingPartialData"), 97, 5},
        Failure{equality("MissingImage", "MissingNote"), 118, 5}, std::nullopt, std::nullopt}},
      {"customer link",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.shopify_customer_url = "x"; }); },
       {std::nullopt, std::nullopt, std::nullopt,
        Failure{equality(R"(Some("x"))", "Some(\"" + admin + "/store/kestrelwave/customers/cust-123\")"), 135, 5},
        Failure{"assertion failed: card.shopify_customer_url.is_none()", 144, 5}}},
      {"order link",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.shopify_order_url = std::nullopt; }); },
       {std::nullopt, std::nullopt, std::nullopt,
        Failure{equality("None", "Some(\"" + admin + "/store/kestrelwave/orders/ord-456\")"), 136, 5}, std::nullopt}},
      {"order link where none belongs",
       [](Cards& cards) { each_card(cards, [](DashboardCard& c) { c.shopify_order_url = ""; }); },
       {std::nullopt, std::nullopt, std::nullopt,
        Failure{equality(R"(Some(""))", "Some(\"" + admin + "/store/kestrelwave/orders/ord-456\")"), 136, 5},
        Failure{"assertion failed: card.shopify_order_url.is_none()", 145, 5}}},
  };
  for (const auto& c : cases) {
    // Replaces the previous row's change, so breakages never add up.
    g_breakage = c.breakage;
    for (std::size_t i = 0; i < REGISTERED_TESTS.size(); ++i) {
      // Also compares the cases expected to pass, which proves that a change to one field does not
      // upset unrelated cases.
      EXPECT_EQ(run_registered(i), c.expected[i]) << c.name << " / " << REGISTERED_TESTS[i]->name;
    }
  }
}

}  // namespace
