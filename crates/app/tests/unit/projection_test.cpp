// The projection: staleness, the latest-shipment selection, readiness and the field-by-field
// filling of cards.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboard/projection.hpp"

namespace {

using namespace app::dashboard;
using namespace std::chrono_literals;

// The clock's zero point. Times in these tests are offsets from it, so no result depends on when
// they run.
const TimePoint EPOCH{};

// Sets just the three fields the shipment selection works on. An absent value and an empty one are
// kept distinct, because the selection tests use both.
OrderSnapshot snapshot_with(std::optional<std::string> status, std::optional<std::string> date,
                            std::vector<std::string> items) {
  OrderSnapshot snapshot;
  snapshot.shipping_status = std::move(status);
  snapshot.status_date = std::move(date);
  snapshot.items = std::move(items);
  return snapshot;
}

// Twelve hours are 43,200 s and the bound itself is still fresh: one nanosecond more makes the
// snapshot stale, so the age must not be rounded to whole seconds. An absent capture time and one
// in the future both count as fresh.
TEST(IsStale, StrictlyOlderThanTwelveHoursAtFullResolution) {
  const TimePoint now = EPOCH + 50'000s;
  const struct {
    const char* name;
    std::optional<TimePoint> captured_at;
    bool stale;
  } cases[] = {
      {"absent", std::nullopt, false},
      {"age 0", now, false},
      {"age 60 s", now - 60s, false},
      {"exactly 43,200 s", now - 43'200s, false},
      {"43,200 s + 1 ns", now - 43'200s - 1ns, true},
      {"43,200 s + 100 ns", now - 43'200s - 100ns, true},
      {"43,201 s", now - 43'201s, true},
      {"one second in the future", now + 1s, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_stale(c.captured_at, now), c.stale) << c.name;
}

// The distance between the extremes does not fit a signed count of the same width. In a wrapping
// subtraction max minus min would come out as -1 tick, and the oldest possible snapshot would pass
// as fresh.
TEST(IsStale, FarApartTimePointsDoNotOverflow) {
  EXPECT_TRUE(is_stale(TimePoint::min(), TimePoint::max()));
  EXPECT_FALSE(is_stale(TimePoint::max(), TimePoint::min()));
}

// Snapshots without a label are left out first, whatever their date. The rest compete on the date
// as plain text, an absent date read as an empty one, and on a tie the later position wins. So "0"
// beats an absent date, and "2026-02-01" beats its prefix "2026-02". Bytes compare as unsigned: e
// acute starts with 0xC3, which is 195 and above the 122 of z, while as a signed char it would be
// -61 and lose.
TEST(LatestShipment, GreatestDateAmongLabelledSnapshotsWins) {
  const struct {
    const char* name;
    std::vector<OrderSnapshot> snapshots;
    // Holds the label rather than the raw status, so "Return In Transit" is expected as
    // "Returning". An empty summary is the answer when no snapshot qualifies.
    ShipmentSummary expected;
  } cases[] = {
      {"empty sequence", {}, {}},
      {"greatest date, listed first",
       {snapshot_with("Delivered", "2026-02-28", {"new"}), snapshot_with("In Transit", "2026-02-27", {"old"})},
       {"Delivered", "2026-02-28", {"new"}}},
      {"greatest date, listed last",
       {snapshot_with("In Transit", "2026-02-27", {"old"}), snapshot_with("Returned", "2026-02-28", {"new"})},
       {"Returned", "2026-02-28", {"new"}}},
      {"absent date loses to any date",
       {snapshot_with("Delivered", "0", {"dated"}), snapshot_with("Delivered", std::nullopt, {"undated"})},
       {"Delivered", "0", {"dated"}}},
      {"absent date alone gives an empty date",
       {snapshot_with("Return In Transit", std::nullopt, {"x"})},
       {"Returning", "", {"x"}}},
      {"tie goes to the later snapshot",
       {snapshot_with("In Transit", "2026-02-27", {"a"}), snapshot_with("Delivered", "2026-02-27", {"b"})},
       {"Delivered", "2026-02-27", {"b"}}},
      {"tie of absent and empty dates goes to the later snapshot",
       {snapshot_with("In Transit", "", {"a"}), snapshot_with("Delivered", std::nullopt, {"b"})},
       {"Delivered", "", {"b"}}},
      {"a proper prefix sorts first",
       {snapshot_with("Delivered", "2026-02-01", {"long"}), snapshot_with("Returned", "2026-02", {"short"})},
       {"Delivered", "2026-02-01", {"long"}}},
      {"bytes compare unsigned",
       {snapshot_with("Delivered", "\u00e9", {"accent"}), snapshot_with("Returned", "z", {"ascii"})},
       {"Delivered", "\u00e9", {"accent"}}},
      {"unlabelled statuses are excluded",
       {snapshot_with("Delivered", "2026-01-01", {"kept"}), snapshot_with("Shipped", "2027", {"a"}),
        snapshot_with("in transit", "2027", {"b"}), snapshot_with("", "2027", {"c"}),
        snapshot_with(std::nullopt, "2027", {"d"}), snapshot_with("Missing", "2027", {"e"})},
       {"Delivered", "2026-01-01", {"kept"}}},
      {"nothing labelled", {snapshot_with("Shipped", "2026-02-27", {"x"})}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(latest_shipment(c.snapshots), c.expected) << c.name;
}

// The filled extra texts carry their own number, so two swapped fields would show up as a
// mismatch. The absent avatar key keeps the result independent of files on the machine.
TEST(ProjectSnapshot, FillsEveryFieldFromTheSnapshotOfTheSameName) {
  const OrderSnapshot snapshot{
      .id = "r-9",
      .customer_name = "\u00dfibylle",
      .contact_handle = "sib",
      .avatar_key = std::nullopt,
      .shopify_customer_id = "c 1",
      .shopify_order_id = "",
      .extra_text_1 = "x1",
      .shipping_status = "Return In Transit",
      .status_date = "2026-03-01",
      .items = {"Lamp", "Desk"},
      .extra_entries = {{"p", "s"}, {"q", std::nullopt}},
      .notes = {{"2026-03-01", "Call\tfirst"}, {"", "ignored"}},
      .partial_payload = false,
      .captured_at = EPOCH + 10s,
      .extra_flag = true,
      .extra_text_2 = std::nullopt,
      .extra_text_3 = "x3",
      .extra_text_4 = "x4",
      .extra_text_5 = "",
      .extra_text_6 = "x6",
      .extra_list_1 = {"l1"},
      .extra_list_2 = {"l2a", "l2b"},
  };
  // Designated initializers must follow declaration order, so this also pins the card's
  // field order (extra_text_4 before extra_text_3).
  const DashboardCard expected{
      .id = "r-9",
      .customer_name = "\u00dfibylle",
      .shipping_status = "Return In Transit",
      .status_date = "2026-03-01",
      .items = {"Lamp", "Desk"},
      .extra_entries = {{"p", "s"}, {"q", std::nullopt}},
      .note_summary = "Call first",
      .readiness = CardReadiness::Ready,
      .card_flag_1 = false,
      .stale = false,
      .captured_at = EPOCH + 10s,
      .card_flag_2 = false,
      .avatar_key = std::nullopt,
      .contact_line = "@sib",
      .customer_initial = "SS",
      .shopify_customer_url = std::string(STORE_ADMIN_BASE_URL) + "/store/shop/customers/c 1",
      .shopify_order_url = std::string(STORE_ADMIN_BASE_URL) + "/store/shop/orders/",
      .extra_text_1 = "x1",
      .source_id = "r-9",
      .card_text = "",
      .extra_flag = true,
      .extra_text_2 = "",
      .extra_text_4 = "x4",
      .extra_text_3 = "x3",
      .extra_text_5 = "",
      .extra_text_6 = "x6",
      .extra_list_1 = {"l1"},
      .extra_list_2 = {"l2a", "l2b"},
      .contact_handle = "sib",
      .avatar_path = std::nullopt,
      .latest_status_label = "Returning",
      .latest_status_date = "2026-03-01",
      .latest_items = {"Lamp", "Desk"},
      .card_flag_3 = false,
      .card_flag_4 = false,
  };
  // The age is 10 s, from capture at 10 s to now at 20 s, so the card is fresh. The slug enters
  // both links.
  const DashboardCard card = project_snapshot(snapshot, "shop", EPOCH + 20s);
  EXPECT_EQ(card, expected);
  // Field by field, so a mismatch names its field.
  EXPECT_EQ(card.extra_text_3, OptionalText("x3"));
  EXPECT_EQ(card.extra_text_4, OptionalText("x4"));
  // Absent in the snapshot, yet plain empty text on the card, unlike avatar_key, which stays
  // absent.
  EXPECT_EQ(card.extra_text_2, "");
  EXPECT_EQ(card.note_summary, "Call first");
  // The order identifier is present but empty, so a link exists and ends in a bare slash.
  EXPECT_EQ(card.shopify_order_url, expected.shopify_order_url);
}

TEST(ProjectSnapshot, EmptySnapshotGivesEveryDefault) {
  const DashboardCard card = project_snapshot(OrderSnapshot{}, "", EPOCH);
  EXPECT_EQ(card.shipping_status, "Missing");
  EXPECT_EQ(card.note_summary, "Missing");
  // Follows from the empty note list; partial_payload has to start out false, as it would
  // otherwise win.
  EXPECT_EQ(card.readiness, CardReadiness::MissingNote);
  EXPECT_FALSE(card.stale);
  EXPECT_TRUE(card.shopify_customer_url.is_none());
  EXPECT_TRUE(card.shopify_order_url.is_none());
  EXPECT_TRUE(card.avatar_path.is_none());
  EXPECT_EQ(card.contact_line, "No contact info");
  EXPECT_EQ(card.customer_initial, "?");
  EXPECT_EQ(card.extra_text_2, "");
  EXPECT_EQ(card.latest_status_label, "");
  EXPECT_EQ(card.latest_status_date, "");
  EXPECT_TRUE(card.latest_items.empty());
}

// A partial payload is tested first, then a missing note, and Ready is what remains. The summary
// is worked out independently of that choice, so a partial card can still show "hi"; and a blank
// first note counts as missing even when a later one has text.
TEST(ProjectSnapshot, ReadinessRulesInOrder) {
  const struct {
    const char* name;
    bool partial;
    std::vector<OrderNote> notes;
    CardReadiness readiness;
    std::string summary;
  } cases[] = {
      {"note present", false, {{"", "hi"}}, CardReadiness::Ready, "hi"},
      {"no notes", false, {}, CardReadiness::MissingNote, "Missing"},
      {"blank first note before a real one",
       false,
       {{"", " \t"}, {"", "later"}},
       CardReadiness::MissingNote,
       "Missing"},
      {"partial outranks missing note", true, {}, CardReadiness::MissingPartialData, "Missing"},
      {"partial with a note still summarises it", true, {{"", " hi "}}, CardReadiness::MissingPartialData, "hi"},
  };
  for (const auto& c : cases) {
    OrderSnapshot snapshot;
    snapshot.partial_payload = c.partial;
    snapshot.notes = c.notes;
    snapshot.avatar_key = "no-such-avatar";  // an absent image never affects readiness
    const DashboardCard card = project_snapshot(snapshot, "", EPOCH);
    EXPECT_EQ(card.readiness, c.readiness) << c.name;
    EXPECT_EQ(card.note_summary, c.summary) << c.name;
  }
}

TEST(ProjectSnapshot, StatusIsRawAndOnlyLabelledStatusesGiveAShipment) {
  // "Shipped" is the label for "In Transit" and no recognised status itself, so the card keeps it
  // as raw text together with its items but gets no shipment.
  OrderSnapshot snapshot = snapshot_with("Shipped", "2026-02-27", {"Mug"});
  DashboardCard card = project_snapshot(snapshot, "", EPOCH);
  EXPECT_EQ(card.shipping_status, "Shipped");
  EXPECT_EQ(card.items, std::vector<std::string>{"Mug"});
  EXPECT_EQ(card.latest_status_label, "");
  EXPECT_EQ(card.latest_status_date, "");
  EXPECT_TRUE(card.latest_items.empty());

  // Only the status changes here, so the shipment that appears is due to the label alone; the raw
  // text and the label now differ on the same card.
  snapshot.shipping_status = "In Transit";
  card = project_snapshot(snapshot, "", EPOCH);
  EXPECT_EQ(card.shipping_status, "In Transit");
  EXPECT_EQ(card.latest_status_label, "Shipped");
  EXPECT_EQ(card.latest_items, std::vector<std::string>{"Mug"});

  snapshot.shipping_status = "";  // present though empty: not the placeholder
  EXPECT_EQ(project_snapshot(snapshot, "", EPOCH).shipping_status, "");
}

// Presence decides, not content: an empty slug still gives a link with a double slash, and an
// empty order identifier one that ends after "orders/".
TEST(ProjectSnapshot, LinksExistExactlyWhenTheirIdentifierIsPresent) {
  OrderSnapshot snapshot;
  snapshot.shopify_customer_id = "cust-123";
  DashboardCard card = project_snapshot(snapshot, "", EPOCH);
  EXPECT_EQ(card.shopify_customer_url, OptionalText(std::string(STORE_ADMIN_BASE_URL) + "/store//customers/cust-123"));
  EXPECT_TRUE(card.shopify_order_url.is_none());

  snapshot = OrderSnapshot{};
  snapshot.shopify_order_id = "";
  card = project_snapshot(snapshot, "anystore", EPOCH);
  EXPECT_TRUE(card.shopify_customer_url.is_none());
  EXPECT_EQ(card.shopify_order_url, OptionalText(std::string(STORE_ADMIN_BASE_URL) + "/store/anystore/orders/"));
}

TEST(ProjectSnapshots, OneCardPerSnapshotInOrderWithSharedSlugAndNow) {
  EXPECT_TRUE(project_snapshots({}, "s", EPOCH).empty());

  std::vector<OrderSnapshot> snapshots(3);
  snapshots[0].id = "a";
  snapshots[0].captured_at = EPOCH;
  snapshots[1].id = "b";
  snapshots[1].shopify_order_id = "o";
  snapshots[2].id = "c";
  snapshots[2].captured_at = EPOCH + 1s;
  const std::vector<OrderSnapshot> before = snapshots;
  // Puts the stale limit between the snapshots: the first is 43,201 s old and stale, the third,
  // captured one second later, is exactly 43,200 s old and still fresh. The second has no capture
  // time.
  const TimePoint now = EPOCH + 43'201s;
  const std::vector<DashboardCard> cards = project_snapshots(snapshots, "slug", now);
  ASSERT_EQ(cards.size(), 3U);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(cards[i], project_snapshot(snapshots[i], "slug", now)) << i;
  }
  EXPECT_TRUE(cards[0].stale);
  EXPECT_FALSE(cards[2].stale);
  EXPECT_EQ(snapshots, before);  // inputs untouched
}

TEST(ProjectSnapshots, CardsOutliveTheirSnapshots) {
  // Heap storage lets the test destroy the snapshots while the cards live on. The reference below
  // dies with them and must not be used after the reset.
  auto snapshots = std::make_unique<std::vector<OrderSnapshot>>(1);
  OrderSnapshot& snapshot = snapshots->front();
  // Long texts, so that nothing lives in a small-string buffer that a copy would mask.
  const std::string long_text(64, 'x');
  snapshot.id = "id-" + long_text;
  snapshot.customer_name = "name-" + long_text;
  snapshot.status_date = "date-" + long_text;
  snapshot.items = {"item-" + long_text};
  snapshot.notes = {{"", "note-" + long_text}};
  snapshot.extra_text_4 = "four-" + long_text;
  snapshot.extra_entries = {{"primary-" + long_text, "secondary-" + long_text}};
  const DashboardCard expected = project_snapshot(snapshot, "slug", EPOCH);

  std::vector<DashboardCard> cards = project_snapshots(*snapshots, "slug", EPOCH);
  // From here the cards must rely on their own texts; a view into a snapshot would now point to
  // freed memory.
  snapshots.reset();
  ASSERT_EQ(cards.size(), 1U);
  EXPECT_EQ(cards[0], expected);
  // Compared with freshly built texts, because expected came from the same projection and would
  // share any view into the freed snapshots.
  EXPECT_EQ(cards[0].items, std::vector<std::string>{"item-" + long_text});
  EXPECT_EQ(cards[0].extra_entries[0].secondary, OptionalText("secondary-" + long_text));
}

}  // namespace
