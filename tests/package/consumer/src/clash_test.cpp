/*
 * Checks that both calls reach the consumer's own functions: "ab" has two bytes, doubled to 4.
 */
#include "platform/output_file.hpp"

#include <testrun/testrun.hpp>

TESTRUN_TEST(own_names_beside_the_runners) {
  CHECK_EQ(platform::output_file_count(), 7U);
  CHECK_EQ(text::scalar_count("ab"), 4U);
}
