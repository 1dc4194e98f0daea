#include "app/dashboard/projection.hpp"

#include <cstdint>

#include "app/dashboard/avatar_cache.hpp"
#include "app/dashboard/display_texts.hpp"
#include "app/dashboard/store_links.hpp"
#include "testrun/platform/memory.hpp"

namespace app::dashboard {
namespace {

// Below this a result spans few huge pages and the advice buys nothing.
constexpr std::size_t HUGE_PAGE_BATCH_BYTES = std::size_t{8} << 20;

// The card for one snapshot, built field by field in declared order; `avatars` is the
// avatars folder, resolved once per batch.
DashboardCard make_card(const OrderSnapshot& snapshot, std::string_view store_slug, TimePoint now,
                        const std::optional<std::string>& avatars) {
  NoteSummary note = summarize_note(snapshot.notes);
  CardReadiness readiness = CardReadiness::Ready;
  if (snapshot.partial_payload) {
    readiness = CardReadiness::MissingPartialData;
  } else if (note.note_missing) {
    readiness = CardReadiness::MissingNote;
  }
  ShipmentSummary shipment = latest_shipment(std::span<const OrderSnapshot>(&snapshot, 1));

  OptionalText customer_url;
  if (snapshot.shopify_customer_id) customer_url = build_customer_url(store_slug, *snapshot.shopify_customer_id);
  OptionalText order_url;
  if (snapshot.shopify_order_id) order_url = build_order_url(store_slug, *snapshot.shopify_order_id);
  OptionalText avatar_path;
  if (snapshot.avatar_key) avatar_path = cached_avatar_path(*snapshot.avatar_key, avatars);

  return DashboardCard{
      .id = snapshot.id,
      .customer_name = snapshot.customer_name,
      .shipping_status = snapshot.shipping_status ? *snapshot.shipping_status : std::string(MISSING_TEXT),
      .status_date = snapshot.status_date,
      .items = snapshot.items,
      .extra_entries = snapshot.extra_entries,
      .note_summary = std::move(note.text),
      .readiness = readiness,
      .card_flag_1 = false,
      .stale = is_stale(snapshot.captured_at, now),
      .captured_at = snapshot.captured_at,
      .card_flag_2 = false,
      .avatar_key = snapshot.avatar_key,
      .contact_line = format_contact_line(snapshot.contact_handle),
      .customer_initial = initial_of(snapshot.customer_name),
      .shopify_customer_url = std::move(customer_url),
      .shopify_order_url = std::move(order_url),
      .extra_text_1 = snapshot.extra_text_1,
      .source_id = snapshot.id,
      .card_text = std::string(),
      .extra_flag = snapshot.extra_flag,
      .extra_text_2 = snapshot.extra_text_2 ? *snapshot.extra_text_2 : std::string(),
      .extra_text_4 = snapshot.extra_text_4,
      .extra_text_3 = snapshot.extra_text_3,
      .extra_text_5 = snapshot.extra_text_5,
      .extra_text_6 = snapshot.extra_text_6,
      .extra_list_1 = snapshot.extra_list_1,
      .extra_list_2 = snapshot.extra_list_2,
      .contact_handle = snapshot.contact_handle,
      .avatar_path = std::move(avatar_path),
      .latest_status_label = std::move(shipment.label),
      .latest_status_date = std::move(shipment.date),
      .latest_items = std::move(shipment.items),
      .card_flag_3 = false,
      .card_flag_4 = false,
  };
}

// Lets emplace_back build a card straight into the list's storage: the conversion's result
// initialises the element itself, so no card is default-constructed, moved or assigned.
struct CardFromSnapshot {
  const OrderSnapshot& snapshot;
  std::string_view store_slug;
  TimePoint now;
  const std::optional<std::string>& avatars;
  operator DashboardCard() const { return make_card(snapshot, store_slug, now, avatars); }
};

}  // namespace

std::vector<DashboardCard> project_snapshots(std::span<const OrderSnapshot> snapshots, std::string_view store_slug,
                                             TimePoint now) {
  std::vector<DashboardCard> cards;
  cards.reserve(snapshots.size());
  // A large batch writes hundreds of megabytes of fresh memory, which is cheaper to fault in
  // 2 MiB at a time than 4 KiB at a time (micro/projection_bench measures it).
  if (const std::size_t bytes = snapshots.size() * sizeof(DashboardCard); bytes >= HUGE_PAGE_BATCH_BYTES) {
    testrun::platform::advise_huge_pages(cards.data(), bytes);
  }
  // Resolved once for the whole batch: it only depends on the environment.
  const std::optional<std::string> avatars = avatar_directory();
  for (const OrderSnapshot& snapshot : snapshots) {
    cards.emplace_back(CardFromSnapshot{snapshot, store_slug, now, avatars});
  }
  return cards;
}

DashboardCard project_snapshot(const OrderSnapshot& snapshot, std::string_view store_slug, TimePoint now) {
  return make_card(snapshot, store_slug, now, snapshot.avatar_key ? avatar_directory() : std::nullopt);
}

bool is_stale(const std::optional<TimePoint>& captured_at, TimePoint now) {
  if (!captured_at || now < *captured_at) return false;
  // Subtracting in unsigned arithmetic: the difference of two far-apart time points does
  // not fit the signed duration, but it always fits its unsigned counterpart.
  const auto later = static_cast<std::uint64_t>(now.time_since_epoch().count());
  const auto earlier = static_cast<std::uint64_t>(captured_at->time_since_epoch().count());
  const std::uint64_t age_ticks = later - earlier;
  const auto limit_ticks =
      static_cast<std::uint64_t>(std::chrono::duration_cast<TimePoint::duration>(STALE_AFTER).count());
  return age_ticks > limit_ticks;
}

ShipmentSummary latest_shipment(std::span<const OrderSnapshot> snapshots) {
  const OrderSnapshot* selected = nullptr;
  std::string_view selected_key;
  std::string_view selected_label;
  for (const OrderSnapshot& snapshot : snapshots) {
    if (!snapshot.shipping_status) continue;
    const std::optional<std::string_view> label = status_label(*snapshot.shipping_status);
    if (!label) continue;
    const std::string_view key = snapshot.status_date ? std::string_view(*snapshot.status_date) : std::string_view();
    // string_view compares as unsigned bytes, so UTF-8 orders bytewise; `>=` lets the
    // later of equal keys win.
    if (selected == nullptr || key >= selected_key) {
      selected = &snapshot;
      selected_key = key;
      selected_label = *label;
    }
  }
  if (selected == nullptr) return {};
  return {std::string(selected_label), std::string(selected_key), selected->items};
}

}  // namespace app::dashboard
