/*
 * Checks that CardReadiness stays one byte wide, keeps the codes 0 to 3 and gives the same names
 * through readiness_text and stream output.
 */
#include "app/dashboard/records.hpp"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace app::dashboard;

TEST(Readiness, CodesAndTextForm) {
  static_assert(sizeof(CardReadiness) == 1);
  const struct {
    CardReadiness value;
    int code;
    std::string_view text;
  } cases[] = {
      {CardReadiness::Ready, 0, "Ready"},
      {CardReadiness::MissingImage, 1, "MissingImage"},
      {CardReadiness::MissingNote, 2, "MissingNote"},
      {CardReadiness::MissingPartialData, 3, "MissingPartialData"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(c.value), c.code);
    EXPECT_EQ(readiness_text(c.value), c.text);
    std::ostringstream out;
    // A width left pending after the value would pad the bar with 24 spaces, which the comparison
    // below would catch.
    out << std::setw(25) << std::left << c.value << '|';
    EXPECT_EQ(out.str(), std::string(c.text) + "|");  // width ignored, not carried over
  }
}

}  // namespace
