#include "app/dashboard/store_links.hpp"

namespace app::dashboard {

std::string_view admin_base_url() { return STORE_ADMIN_BASE_URL; }

namespace {

std::string admin_link(std::string_view store_slug, std::string_view kind, std::string_view id) {
  constexpr std::string_view store = "/store/";
  std::string url;
  url.reserve(admin_base_url().size() + store.size() + store_slug.size() + kind.size() + id.size());
  url.append(admin_base_url()).append(store).append(store_slug).append(kind).append(id);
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
