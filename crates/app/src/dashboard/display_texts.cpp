#include "app/dashboard/display_texts.hpp"

#include <array>
#include <utility>

#include "testrun/text/unicode.hpp"
#include "testrun/text/utf8.hpp"

namespace app::dashboard {
std::optional<std::string_view> status_label(std::string_view raw_status) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> labels{{
      {"In Transit", "Shipped"},
      {"Delivered", "Delivered"},
      {"Return In Transit", "Returning"},
      {"Returned", "Returned"},
  }};
  for (const auto& [raw, label] : labels) {
    if (raw == raw_status) return label;
  }
  return std::nullopt;
}

namespace {

// The White_Space characters below U+0080: tab, line feed, vertical tab, form feed, carriage
// return and space.
bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// summarize_note for all-ASCII text, the common case: a character is a byte, and whole runs
// of non-space bytes are copied at once.
NoteSummary summarize_ascii(std::string_view text) {
  std::string normalised;
  normalised.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && is_ascii_white_space(text[at])) ++at;
    if (at == text.size()) break;
    std::size_t end = at;
    while (end < text.size() && !is_ascii_white_space(text[end])) ++end;
    if (!normalised.empty()) normalised += ' ';
    normalised.append(text, at, end - at);
    at = end;
  }
  if (normalised.empty()) return {std::string(MISSING_TEXT), true};
  if (normalised.size() > NOTE_SUMMARY_LIMIT) {
    normalised.resize(NOTE_SUMMARY_KEPT);
    normalised += "...";
  }
  return {std::move(normalised), false};
}

}  // namespace

NoteSummary summarize_note(std::span<const OrderNote> notes) {
  if (notes.empty()) return {std::string(MISSING_TEXT), true};
  if (is_ascii(notes.front().text)) return summarize_ascii(notes.front().text);
  // Ill-formed bytes become U+FFFD so that counting and cutting never split a character.
  const std::string text = testrun::text::lossy_utf8(notes.front().text);

  std::string normalised;
  normalised.reserve(text.size());
  std::size_t characters = 0;
  std::size_t kept_bytes = 0;  // byte length of the first NOTE_SUMMARY_KEPT characters
  bool pending_space = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    if (testrun::text::is_white_space(testrun::text::next_scalar(text, at))) {
      pending_space = !normalised.empty();
    } else {
      if (pending_space) {
        normalised += ' ';
        if (++characters == NOTE_SUMMARY_KEPT) kept_bytes = normalised.size();
        pending_space = false;
      }
      normalised.append(text, from, at - from);
      if (++characters == NOTE_SUMMARY_KEPT) kept_bytes = normalised.size();
    }
  }

  if (normalised.empty()) return {std::string(MISSING_TEXT), true};
  if (characters > NOTE_SUMMARY_LIMIT) {
    normalised.resize(kept_bytes);
    normalised += "...";
  }
  return {std::move(normalised), false};
}

std::string format_contact_line(const std::optional<std::string>& handle) {
  if (!handle || handle->empty()) return "No contact info";
  return "@" + *handle;
}

std::string initial_of(std::string_view customer_name) {
  if (customer_name.empty()) return "?";
  // Below U+0080 the full upper-case mapping is the ASCII one.
  if (const auto lead = static_cast<unsigned char>(customer_name[0]); lead < 0x80) {
    return std::string(1, static_cast<char>(lead >= 'a' && lead <= 'z' ? lead - ('a' - 'A') : lead));
  }
  const std::string first_bytes =
      testrun::text::lossy_utf8(customer_name.substr(0, testrun::text::utf8_sequence_length(customer_name[0])));
  std::size_t end = 0;
  // No locale: the initial must not change with the machine's language settings.
  std::string upper;
  for (const char32_t c : testrun::text::to_upper_full(testrun::text::next_scalar(first_bytes, end)))
    testrun::text::append_utf8(upper, c);
  return upper;
}

}  // namespace app::dashboard
