/*
 * Pins the store link builders to plain concatenation: base URL, store, then id, with nothing
 * escaped, trimmed or rejected.
 */
#include "app/dashboard/store_links.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace app::dashboard;

TEST(StoreLinks, InsertArgumentsVerbatimAfterTheAdminBase) {
  const std::string base = STORE_ADMIN_BASE_URL;
  EXPECT_EQ(admin_base_url(), base);
  EXPECT_EQ(build_customer_url("kestrelwave", "cust-123"), base + "/store/kestrelwave/customers/cust-123");
  EXPECT_EQ(build_order_url("kestrelwave", "ord-456"), base + "/store/kestrelwave/orders/ord-456");
  // An empty store leaves a double slash instead of an error, and the cases below keep spaces,
  // slashes and question marks unencoded.
  EXPECT_EQ(build_order_url("", "ord-456"), base + "/store//orders/ord-456");
  EXPECT_EQ(build_customer_url("my store", ""), base + "/store/my store/customers/");
  EXPECT_EQ(build_order_url("a/b", "x y/?z"), base + "/store/a/b/orders/x y/?z");
}

}  // namespace
