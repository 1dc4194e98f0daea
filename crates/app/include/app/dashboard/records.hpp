#pragma once
// The records that cross the dashboard module's boundary: what is known about one order at
// one moment (OrderSnapshot) and what one dashboard card shows (DashboardCard). Plain values:
// a card owns copies of everything, so it outlives the snapshot it came from.
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app::dashboard {

// A wall-clock time point; only differences of two of them are ever used.
using TimePoint = std::chrono::system_clock::time_point;

// An optional value (absent, or present and possibly empty) that can be asked `is_none()` /
// `is_some()` directly, which keeps checks on card fields readable.
template <class T>
class Optional : public std::optional<T> {
public:
  using std::optional<T>::optional;
  using std::optional<T>::operator=;
  Optional() = default;
  Optional(const std::optional<T>& other) : std::optional<T>(other) {}
  Optional(std::optional<T>&& other) : std::optional<T>(std::move(other)) {}

  bool is_none() const noexcept { return !this->has_value(); }
  bool is_some() const noexcept { return this->has_value(); }

  // Declared here so that comparing two of them never falls into std::optional's
  // value-comparison overloads (which would treat the right side as a contained value).
  friend bool operator==(const Optional& left, const Optional& right) {
    return static_cast<const std::optional<T>&>(left) == static_cast<const std::optional<T>&>(right);
  }
};

using OptionalText = Optional<std::string>;
using OptionalTime = Optional<TimePoint>;

struct OrderNote {
  std::string date;
  std::string text;
  friend bool operator==(const OrderNote&, const OrderNote&) = default;
};

struct ExtraEntry {
  std::string primary;
  OptionalText secondary;
  friend bool operator==(const ExtraEntry&, const ExtraEntry&) = default;
};

struct OrderSnapshot {
  std::string id;
  std::string customer_name;
  OptionalText contact_handle;  // without its "@"
  OptionalText avatar_key;
  OptionalText shopify_customer_id;
  OptionalText shopify_order_id;
  OptionalText extra_text_1;
  OptionalText shipping_status;  // raw status, e.g. "In Transit"
  OptionalText status_date;      // e.g. "2026-02-27"; orders the latest-shipment selection
  std::vector<std::string> items;
  std::vector<ExtraEntry> extra_entries;
  std::vector<OrderNote> notes;  // only the first note's text is read
  bool partial_payload = false;
  OptionalTime captured_at;
  bool extra_flag = false;
  OptionalText extra_text_2;
  OptionalText extra_text_3;
  OptionalText extra_text_4;
  OptionalText extra_text_5;
  OptionalText extra_text_6;
  std::vector<std::string> extra_list_1;
  std::vector<std::string> extra_list_2;
  friend bool operator==(const OrderSnapshot&, const OrderSnapshot&) = default;
};

// Stored in one byte with fixed codes; MissingImage exists but the projection never assigns it.
enum class CardReadiness : std::uint8_t {
  Ready = 0,
  MissingImage = 1,
  MissingNote = 2,
  MissingPartialData = 3,
};

// The enumerator's name: "Ready", "MissingImage", "MissingNote" or "MissingPartialData".
std::string_view readiness_text(CardReadiness readiness);

// Writes the name whole: any requested field width or alignment is ignored (and reset).
std::ostream& operator<<(std::ostream& out, CardReadiness readiness);

// The shipment shown on a card; all parts empty when no snapshot qualifies.
struct ShipmentSummary {
  std::string label;
  std::string date;
  std::vector<std::string> items;
  friend bool operator==(const ShipmentSummary&, const ShipmentSummary&) = default;
};

struct DashboardCard {
  std::string id;
  std::string customer_name;
  std::string shipping_status;  // the raw status, "Missing" when absent
  OptionalText status_date;
  std::vector<std::string> items;
  std::vector<ExtraEntry> extra_entries;
  std::string note_summary;
  CardReadiness readiness = CardReadiness::Ready;
  bool card_flag_1 = false;
  bool stale = false;
  OptionalTime captured_at;
  bool card_flag_2 = false;
  OptionalText avatar_key;
  std::string contact_line;
  std::string customer_initial;
  OptionalText shopify_customer_url;
  OptionalText shopify_order_url;
  OptionalText extra_text_1;
  std::string source_id;
  std::string card_text;
  bool extra_flag = false;
  std::string extra_text_2;
  // Declared before extra_text_3 on purpose: the card's field order differs from the
  // snapshot's here, while each field still takes the snapshot field of the same name.
  OptionalText extra_text_4;
  OptionalText extra_text_3;
  OptionalText extra_text_5;
  OptionalText extra_text_6;
  std::vector<std::string> extra_list_1;
  std::vector<std::string> extra_list_2;
  OptionalText contact_handle;
  OptionalText avatar_path;
  std::string latest_status_label;
  std::string latest_status_date;
  std::vector<std::string> latest_items;
  bool card_flag_3 = false;
  bool card_flag_4 = false;
  friend bool operator==(const DashboardCard&, const DashboardCard&) = default;
};

}  // namespace app::dashboard
