#pragma once
// What a card displays for raw snapshot values: status labels, the note summary, the contact
// line and the customer's initial. None of these fails: every unusable input maps to a fixed
// placeholder.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/dashboard/records.hpp"

namespace app::dashboard {

// Stands in for an absent shipping status and for a missing note.
inline constexpr std::string_view MISSING_TEXT = "Missing";

// Longest note summary, in characters (Unicode scalar values), and the part kept when cut.
inline constexpr std::size_t NOTE_SUMMARY_LIMIT = 80;
inline constexpr std::size_t NOTE_SUMMARY_KEPT = 77;

// The display label of a raw status, matched whole and case-sensitively ("In Transit" ->
// "Shipped", "Delivered", "Return In Transit" -> "Returning", "Returned"); absent otherwise.
std::optional<std::string_view> status_label(std::string_view raw_status);

struct NoteSummary {
  std::string text;
  bool note_missing = false;
  friend bool operator==(const NoteSummary&, const NoteSummary&) = default;
};

// The first note's text with white space (Unicode White_Space) trimmed and every inner run
// collapsed to one space, cut to 77 characters plus "..." when longer than 80 characters.
// "Missing" with note_missing set when there is no note or it holds only white space.
NoteSummary summarize_note(std::span<const OrderNote> notes);

// "@" followed by the handle as stored; "No contact info" when absent or empty.
std::string format_contact_line(const std::optional<std::string>& handle);

// The first character of the name under the full Unicode upper-case mapping (so it may be
// several characters, a leading sharp s gives "SS"); "?" for the empty name.
std::string initial_of(std::string_view customer_name);

}  // namespace app::dashboard
