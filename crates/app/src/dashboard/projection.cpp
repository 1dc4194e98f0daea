#include "app/dashboard/projection.hpp"

#include <cstdint>

#include "app/dashboard/external.hpp"

namespace app::dashboard {
namespace {

// Fills a card in place; `avatars` is the avatars folder, resolved once per batch.
void fill_card(DashboardCard& card, const OrderSnapshot& snapshot, std::string_view store_slug, TimePoint now,
               const std::optional<std::string>& avatars) {
  NoteSummary note = summarize_note(snapshot.notes);
  CardReadiness readiness = CardReadiness::Ready;
  if (snapshot.partial_payload) {
    readiness = CardReadiness::MissingPartialData;
  } else if (note.note_missing) {
    readiness = CardReadiness::MissingNote;
  }
  ShipmentSummary shipment = latest_shipment(std::span<const OrderSnapshot>(&snapshot, 1));

  card.id = snapshot.id;
  card.customer_name = snapshot.customer_name;
  card.shipping_status = snapshot.shipping_status.value_or(std::string(MISSING_TEXT));
  card.status_date = snapshot.status_date;
  card.items = snapshot.items;
  card.extra_entries = snapshot.extra_entries;
  card.note_summary = std::move(note.text);
  card.readiness = readiness;
  card.card_flag_1 = false;
  card.stale = is_stale(snapshot.captured_at, now);
  card.captured_at = snapshot.captured_at;
  card.card_flag_2 = false;
  card.avatar_key = snapshot.avatar_key;
  card.contact_line = format_contact_line(snapshot.contact_handle);
  card.customer_initial = initial_of(snapshot.customer_name);
  if (snapshot.shopify_customer_id) {
    card.shopify_customer_url = build_customer_url(store_slug, *snapshot.shopify_customer_id);
  }
  if (snapshot.shopify_order_id) {
    card.shopify_order_url = build_order_url(store_slug, *snapshot.shopify_order_id);
  }
  card.extra_text_1 = snapshot.extra_text_1;
  card.source_id = snapshot.id;
  card.card_text = std::string();
  card.extra_flag = snapshot.extra_flag;
  card.extra_text_2 = snapshot.extra_text_2.value_or(std::string());
  card.extra_text_4 = snapshot.extra_text_4;
  card.extra_text_3 = snapshot.extra_text_3;
  card.extra_text_5 = snapshot.extra_text_5;
  card.extra_text_6 = snapshot.extra_text_6;
  card.extra_list_1 = snapshot.extra_list_1;
  card.extra_list_2 = snapshot.extra_list_2;
  card.contact_handle = snapshot.contact_handle;
  if (snapshot.avatar_key) card.avatar_path = cached_avatar_path(*snapshot.avatar_key, avatars);
  card.latest_status_label = std::move(shipment.label);
  card.latest_status_date = std::move(shipment.date);
  card.latest_items = std::move(shipment.items);
  card.card_flag_3 = false;
  card.card_flag_4 = false;
}

}  // namespace

std::vector<DashboardCard> project_snapshots(std::span<const OrderSnapshot> snapshots,
                                             std::string_view store_slug, TimePoint now) {
  std::vector<DashboardCard> cards(snapshots.size());
  // Resolved once for the whole batch: it only depends on the environment.
  const std::optional<std::string> avatars = avatar_directory();
  for (std::size_t i = 0; i < snapshots.size(); ++i) fill_card(cards[i], snapshots[i], store_slug, now, avatars);
  return cards;
}

DashboardCard project_snapshot(const OrderSnapshot& snapshot, std::string_view store_slug,
                               TimePoint now) {
  DashboardCard card;
  fill_card(card, snapshot, store_slug, now, snapshot.avatar_key ? avatar_directory() : std::nullopt);
  return card;
}

bool is_stale(const std::optional<TimePoint>& captured_at, TimePoint now) {
  if (!captured_at || now < *captured_at) return false;
  // Subtracting in unsigned arithmetic: the difference of two far-apart time points does
  // not fit the signed duration, but it always fits its unsigned counterpart.
  const auto later = static_cast<std::uint64_t>(now.time_since_epoch().count());
  const auto earlier = static_cast<std::uint64_t>(captured_at->time_since_epoch().count());
  const std::uint64_t age_ticks = later - earlier;
  const auto limit_ticks = static_cast<std::uint64_t>(
      std::chrono::duration_cast<TimePoint::duration>(STALE_AFTER).count());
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
    const std::string_view key =
        snapshot.status_date ? std::string_view(*snapshot.status_date) : std::string_view();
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
