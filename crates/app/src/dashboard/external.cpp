/*
 * Turns raw snapshot values into the texts, store links and avatar path that a card shows, with
 * ICU supplying character properties and upper-casing. The functions keep no state between calls
 * and can run in any order. Both functions that walk characters repair ill-formed bytes first, so
 * their later steps see whole characters. Unusable input gives a placeholder or an absent value,
 * not an error.
 */
#include "app/dashboard/external.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>

#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/system.hpp"
#include "platform/utf8.hpp"

namespace app::dashboard {
namespace {

bool is_white_space(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0; }

}  // namespace

std::string_view admin_base_url() { return STORE_ADMIN_BASE_URL; }

std::optional<std::string_view> status_label(std::string_view raw_status) {
  // The labels are string literals, so the returned view stays valid after the call.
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

NoteSummary summarize_note(std::span<const OrderNote> notes) {
  if (notes.empty()) return {std::string(MISSING_TEXT), true};
  // Ill-formed bytes become U+FFFD so that counting and cutting never split a character.
  const std::string text = platform::lossy_utf8(notes.front().text);

  std::string normalised;
  normalised.reserve(text.size());
  std::size_t characters = 0;
  std::size_t kept_bytes = 0;  // byte length of the first NOTE_SUMMARY_KEPT characters
  bool pending_space = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t from = at;
    if (is_white_space(static_cast<UChar32>(platform::next_scalar(text, at)))) {
      // A run of white space is only remembered here and written once a visible character follows,
      // so leading and trailing runs vanish: "  a \n b " becomes "a b".
      pending_space = !normalised.empty();
    } else {
      if (pending_space) {
        normalised += ' ';
        // The joining space counts as a character and can itself be the 77th, so the cut point is
        // checked here too.
        if (++characters == NOTE_SUMMARY_KEPT) kept_bytes = normalised.size();
        pending_space = false;
      }
      normalised.append(text, from, at - from);
      if (++characters == NOTE_SUMMARY_KEPT) kept_bytes = normalised.size();
    }
  }

  if (normalised.empty()) return {std::string(MISSING_TEXT), true};
  // 80 characters stay whole; 81 become 77 plus the dots. For 81 two-byte characters kept_bytes is
  // 154, and the result has 157 bytes.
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
  const std::string first_bytes = platform::lossy_utf8(
      customer_name.substr(0, platform::utf8_sequence_length(customer_name[0])));
  std::size_t end = 0;
  const auto c = static_cast<UChar32>(platform::next_scalar(first_bytes, end));
  const std::string first = first_bytes.substr(0, end);

  // Two units hold any scalar value as UTF-16, which matters because U16_APPEND_UNSAFE checks no
  // bounds.
  std::array<UChar, 2> source{};
  std::int32_t source_length = 0;
  U16_APPEND_UNSAFE(source.data(), source_length, c);
  // The root locale: the initial must not change with the machine's language settings.
  std::array<UChar, 16> upper{};
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t upper_length = u_strToUpper(upper.data(), static_cast<std::int32_t>(upper.size()),
                                                 source.data(), source_length, "", &status);
  // If ICU fails, the initial is the first character, not upper-cased.
  if (U_FAILURE(status)) return first;
  std::array<char, 64> out{};
  std::int32_t out_length = 0;
  // 16 UTF-16 units need at most 48 bytes in UTF-8, so 64 are enough.
  u_strToUTF8(out.data(), static_cast<std::int32_t>(out.size()), &out_length, upper.data(),
              upper_length, &status);
  if (U_FAILURE(status)) return first;
  return std::string(out.data(), static_cast<std::size_t>(out_length));
}

std::string build_order_url(std::string_view store_slug, std::string_view order_id) {
  std::string url(admin_base_url());
  url.append("/store/").append(store_slug).append("/orders/").append(order_id);
  return url;
}

std::string build_customer_url(std::string_view store_slug, std::string_view customer_id) {
  std::string url(admin_base_url());
  // The base must not end in a slash, or the link would hold two.
  url.append("/store/").append(store_slug).append("/customers/").append(customer_id);
  return url;
}

std::optional<std::string> cached_avatar_path(std::string_view avatar_key) {
  // The lookup must never leave the avatars folder; a NUL would silently cut the path short.
  if (avatar_key.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::filesystem::path> data_dir = platform::user_data_dir();
  if (!data_dir) return std::nullopt;

  // The suffix joins the key before the path is built, so even ".." is just the file name
  // "...png".
  std::string file_name(avatar_key);
  file_name += ".png";
  const std::filesystem::path path = *data_dir / "Corvane" / "avatars" / file_name;
  std::error_code error;
  // The error_code overload reports failure without throwing; a dangling link counts as absent.
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return std::nullopt;
  return platform::lossy_utf8(path.native());
}

}  // namespace app::dashboard
