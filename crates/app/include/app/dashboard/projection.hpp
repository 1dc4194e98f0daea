#pragma once
// The projection of order snapshots into dashboard cards. Stateless: every call builds new
// cards that own copies of what they hold, and no input makes it fail.
#include <chrono>
#include <span>
#include <string_view>
#include <vector>

#include "app/dashboard/records.hpp"

namespace app::dashboard {

// A snapshot older than this is stale (strictly older: exactly 12 hours is not).
inline constexpr std::chrono::seconds STALE_AFTER{12 * 60 * 60};

// One card per snapshot, in the order of the snapshots, all with the same slug and `now`.
std::vector<DashboardCard> project_snapshots(std::span<const OrderSnapshot> snapshots, std::string_view store_slug,
                                             TimePoint now);

// The card for one snapshot; `store_slug` only goes into the store-admin links.
DashboardCard project_snapshot(const OrderSnapshot& snapshot, std::string_view store_slug, TimePoint now);

// True when `now - captured_at` is strictly greater than STALE_AFTER, at the clock's full
// resolution; false when captured_at is absent or lies after `now`.
bool is_stale(const std::optional<TimePoint>& captured_at, TimePoint now);

// Among snapshots whose status has a display label, the one with the greatest status date
// (absent counts as empty; bytewise comparison; ties go to the later snapshot). All parts
// are empty when none qualifies.
ShipmentSummary latest_shipment(std::span<const OrderSnapshot> snapshots);

}  // namespace app::dashboard
