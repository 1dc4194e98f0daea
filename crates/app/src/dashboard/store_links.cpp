/*
 * Joins the admin base address, the "/store/" segment, the slug, a kind segment and an id into one
 * link, byte for byte as given. The two public builders differ only in the kind they pass to the
 * shared helper.
 */
#include "app/dashboard/store_links.hpp"

#include <algorithm>

namespace app::dashboard {

std::string_view admin_base_url() { return STORE_ADMIN_BASE_URL; }

namespace {

// Every card builds two links: one allocation and one copy per piece, no per-append checks.
std::string admin_link(std::string_view store_slug, std::string_view kind, std::string_view id) {
  const std::string_view pieces[] = {admin_base_url(), "/store/", store_slug, kind, id};
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  std::string url;
  // The copy checks no bounds, so the size must be summed over these same pieces; the returned
  // value becomes the string's length.
  url.resize_and_overwrite(size, [&](char* out, std::size_t) {
    for (const std::string_view piece : pieces) out = std::copy(piece.begin(), piece.end(), out);
    return size;
  });
  return url;
}

}  // namespace

std::string build_order_url(std::string_view store_slug, std::string_view order_id) {
  return admin_link(store_slug, "/orders/", order_id);
}

std::string build_customer_url(std::string_view store_slug, std::string_view customer_id) {
  return admin_link(store_slug, "/customers/", customer_id);
}

}  // namespace app::dashboard
