#pragma once
// Links into the store administration, built as text only.
#include <string>
#include <string_view>

namespace app::dashboard {

// Scheme and host of the store administration, without a trailing slash (build setting).
std::string_view admin_base_url();

// admin base + "/store/{store_slug}/orders/{order_id}", arguments inserted verbatim.
std::string build_order_url(std::string_view store_slug, std::string_view order_id);

// admin base + "/store/{store_slug}/customers/{customer_id}", arguments inserted verbatim.
std::string build_customer_url(std::string_view store_slug, std::string_view customer_id);

}  // namespace app::dashboard
