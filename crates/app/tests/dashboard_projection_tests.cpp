// The dashboard module's registered test cases: fixtures, the five cases, the registry that
// describes them and the executable's entry. The registry records the line and column of
// every case's name, and each check reports where it stands, so the cases keep their
// layout (a unit test reads this file and proves every recorded position).
#define TESTRUN_SOURCE_PATH "crates\\app\\tests\\dashboard_projection_tests"  // clang-format off

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dashboard/projection.hpp"
#include "readiness_debug_text.hpp"
#include "testrun/check.hpp"
#include "testrun/checks/termination.hpp"
#include "testrun/model/test_case.hpp"

namespace {

using namespace app::dashboard;
using fn = void;  // cases are declared `fn name()`, which puts each name in column 4

OrderSnapshot base_snapshot(std::string_view id, std::string_view customer_name);
// The Unix epoch plus whole seconds: the cases never read the real clock.
TimePoint epoch_plus(std::int64_t seconds);
// Projects a one-snapshot sequence and discards it as soon as the projection returns, so
// the checks also prove that cards keep nothing of their snapshot.
std::vector<DashboardCard> project_alone(OrderSnapshot snapshot, std::string_view store_slug, TimePoint now);

fn dashboard_projection_maps_snapshot_fields() {
    OrderSnapshot snapshot{
        .id = "r-1",
        .customer_name = "Morgan",
        .contact_handle = std::nullopt,
        .avatar_key = std::nullopt,
        .shopify_customer_id = std::nullopt,
        .shopify_order_id = std::nullopt,
        .extra_text_1 = std::nullopt,
        .shipping_status = "In Transit",
        .status_date = "2026-02-27",
        .items = {"Hoodie", "Mug"},
        .extra_entries = {},
        .notes = {
            OrderNote{
                .date = "2026-02-27",
                .text = "  Packed and waiting pickup  ",
            },
        },
        .partial_payload = false,
        .captured_at = epoch_plus(100),
        .extra_flag = false,
        .extra_text_2 = std::nullopt,
        .extra_text_3 = std::nullopt,
        .extra_text_4 = std::nullopt,
        .extra_text_5 = std::nullopt,
        .extra_text_6 = std::nullopt,
        .extra_list_1 = {},
        .extra_list_2 = {},
    };

    // Age 60 s: well inside the staleness limit.
    const std::vector<DashboardCard> cards =
        project_alone(std::move(snapshot), "", epoch_plus(160));

    CHECK_EQ(cards.size(), 1u);
    const DashboardCard card = CHECKED_INDEX(cards, 0);
    CHECK_EQ(card.customer_name, "Morgan");
    CHECK_EQ(card.shipping_status, "In Transit");
    CHECK_EQ(card.status_date, OptionalText("2026-02-27"));
    CHECK_EQ(card.note_summary, "Packed and waiting pickup");
    CHECK(!card.stale);
    CHECK_EQ(card.readiness, CardReadiness::Ready);
}

// A partial payload outranks the missing note, and the age lies just past the limit.
fn dashboard_projection_tests_flags_partial_payloads_as_missing() {
    OrderSnapshot snapshot = base_snapshot("r-2", "Taylor");
    snapshot.shipping_status = std::nullopt;
    snapshot.captured_at = epoch_plus(1);
    snapshot.partial_payload = true;

    // Age 43,202 s: two seconds beyond the 43,200 s limit.
    const TimePoint now = epoch_plus(43'203);

    const std::vector<DashboardCard> cards =
        project_alone(std::move(snapshot), "", now);

    // No status and no notes: both texts fall back to the placeholder, while readiness
    // names the partial payload rather than the missing note.
    const DashboardCard card = CHECKED_INDEX(cards, 0);
    CHECK_EQ(card.shipping_status, "Missing");
    CHECK_EQ(card.note_summary, "Missing");
    CHECK_EQ(card.readiness, CardReadiness::MissingPartialData);
    CHECK(card.stale);
}

// Without a note the card is not ready, however complete the rest of the snapshot is.
fn dashboard_projection_tests_missing_note_uses_missing_note_state() {
    OrderSnapshot snapshot = base_snapshot("r-3", "Ari");
    snapshot.shipping_status = "Delivered";
    snapshot.status_date = "2026-02-28";
    snapshot.items = {"Poster"};
    snapshot.captured_at = epoch_plus(20);
    // The notes stay empty.

    // Age 5 s.
    const TimePoint now = epoch_plus(25);

    const std::vector<DashboardCard> cards =
        project_alone(std::move(snapshot), "", now);

    // Readiness first: it is the point of this case.
    const DashboardCard card = CHECKED_INDEX(cards, 0);
    CHECK_EQ(card.readiness, CardReadiness::MissingNote);
    CHECK_EQ(card.note_summary, "Missing");
}

// Both store-admin links are built from the identifiers and the store slug.
fn project_snapshot_constructs_shopify_customer_url_from_id_and_slug() {
    OrderSnapshot snapshot = base_snapshot("r-url", "URLTest");
    snapshot.shopify_customer_id = "cust-123";
    snapshot.shopify_order_id = "ord-456";
    snapshot.shipping_status = "Shipped";
    snapshot.items = {"Test Item"};
    snapshot.notes = {OrderNote{.date = "", .text = "A note"}};
    snapshot.captured_at = epoch_plus(100);
    const std::string admin = STORE_ADMIN_BASE_URL;
    const std::vector<DashboardCard> cards =
        project_alone(std::move(snapshot), "kestrelwave", epoch_plus(200));
    const DashboardCard card = CHECKED_INDEX(cards, 0);
    CHECK_EQ(card.shopify_customer_url, OptionalText(admin + "/store/kestrelwave/customers/cust-123"));
    CHECK_EQ(card.shopify_order_url, OptionalText(admin + "/store/kestrelwave/orders/ord-456"));
}

// Without identifiers there are no links, whatever the store slug.
fn project_snapshot_returns_none_urls_when_ids_absent() {
    const std::vector<DashboardCard> cards =
        project_alone(base_snapshot("r-nourl", "NoURL"), "anystore", epoch_plus(100));
    const DashboardCard card = CHECKED_INDEX(cards, 0);
    CHECK(card.shopify_customer_url.is_none());
    CHECK(card.shopify_order_url.is_none());
}

// ---- Fixtures -------------------------------------------------------------------------------

OrderSnapshot base_snapshot(std::string_view id, std::string_view customer_name) {
    return OrderSnapshot{
        .id = std::string(id),
        .customer_name = std::string(customer_name),
        .contact_handle = std::nullopt,
        .avatar_key = std::nullopt,
        .shopify_customer_id = std::nullopt,
        .shopify_order_id = std::nullopt,
        .extra_text_1 = std::nullopt,
        .shipping_status = std::nullopt,
        .status_date = std::nullopt,
        .items = {},
        .extra_entries = {},
        .notes = {},
        .partial_payload = false,
        .captured_at = std::nullopt,
        .extra_flag = false,
        .extra_text_2 = std::nullopt,
        .extra_text_3 = std::nullopt,
        .extra_text_4 = std::nullopt,
        .extra_text_5 = std::nullopt,
        .extra_text_6 = std::nullopt,
        .extra_list_1 = {},
        .extra_list_2 = {},
    };
}

TimePoint epoch_plus(std::int64_t seconds) {
    return TimePoint{} + std::chrono::seconds(seconds);
}

// The suite's own tests compile this file against deliberately broken projections, to prove
// that each check fails with its exact report.
#ifndef DASHBOARD_PROJECTION_UNDER_TEST
#define DASHBOARD_PROJECTION_UNDER_TEST ::app::dashboard::project_snapshots
#endif

std::vector<DashboardCard> project_alone(OrderSnapshot snapshot, std::string_view store_slug,
                                         TimePoint now) {
    std::vector<OrderSnapshot> snapshots;
    snapshots.push_back(std::move(snapshot));
    return DASHBOARD_PROJECTION_UNDER_TEST(snapshots, store_slug, now);
}

// ---- Registry -------------------------------------------------------------------------------

// The body of every registered case: runs the case; a case that returns has the
// termination value 0, and a failed check inside it panics through here to the runner.
template <void (*Case)()>
std::optional<std::string> run_case_body() {
    Case();
    return testrun::checks::check_termination_value(0);
}

testrun::model::TestCase integration_test(std::string name, std::uint64_t line, std::uint64_t end_col,
                                  testrun::model::TestFn body) {
    return testrun::model::TestCase{
        .name = std::move(name),
        .name_fill = testrun::model::NameFill::None,
        .ignore = false,
        .ignore_message = std::nullopt,
        .source_path = TESTRUN_SOURCE_PATH,
        .start_line = line,
        .start_col = 4,
        .end_line = line,
        .end_col = end_col,
        .panic_expectation = testrun::model::NoPanic{},
        .compile_fail = false,
        .no_run = false,
        .category = testrun::model::TestCategory::Integration,
        .body = testrun::model::PlainTest{std::move(body)},
    };
}

const testrun::model::TestCase MAPS_SNAPSHOT_FIELDS = integration_test(
    "dashboard_projection_maps_snapshot_fields", 34, 45,
    run_case_body<dashboard_projection_maps_snapshot_fields>);
const testrun::model::TestCase FLAGS_PARTIAL_PAYLOADS = integration_test(
    "dashboard_projection_tests_flags_partial_payloads_as_missing", 80, 64,
    run_case_body<dashboard_projection_tests_flags_partial_payloads_as_missing>);
const testrun::model::TestCase MISSING_NOTE_STATE = integration_test(
    "dashboard_projection_tests_missing_note_uses_missing_note_state", 102, 67,
    run_case_body<dashboard_projection_tests_missing_note_uses_missing_note_state>);
const testrun::model::TestCase CUSTOMER_URL = integration_test(
    "project_snapshot_constructs_shopify_customer_url_from_id_and_slug", 123, 69,
    run_case_body<project_snapshot_constructs_shopify_customer_url_from_id_and_slug>);
const testrun::model::TestCase NONE_URLS = integration_test(
    "project_snapshot_returns_none_urls_when_ids_absent", 140, 54,
    run_case_body<project_snapshot_returns_none_urls_when_ids_absent>);

// In ascending name order, which is also source order; the runner keeps this order.
const std::array<const testrun::model::TestCase*, 5> REGISTERED_TESTS{
    &MAPS_SNAPSHOT_FIELDS,
    &FLAGS_PARTIAL_PAYLOADS,
    &MISSING_NOTE_STATE,
    &CUSTOMER_URL,
    &NONE_URLS,
};

}  // namespace

// ---- Entry ----------------------------------------------------------------------------------
// The suite's own tests compile this file without it.
#ifndef DASHBOARD_PROJECTION_TESTS_NO_MAIN
#include "testrun/core/entry.hpp"

int main() {
    testrun::core::run_static_tests(REGISTERED_TESTS);
}
#endif
