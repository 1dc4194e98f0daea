#include "platform/output_file.hpp"

#include <testrun/testrun.hpp>

#include <cstring>

TESTRUN_TEST(own_names_beside_the_runners) {
  CHECK_EQ(platform::output_file_count(), 7U);
  CHECK_EQ(text::scalar_count("ab"), 4U);
}

// What a panic throws has a public name that the install defines completely.
TESTRUN_TEST(a_panic_is_caught_by_its_public_name) {
  CHECK_THROWS_AS(testrun::panic("raised on purpose"), testrun::Panic);
  bool caught = false;
  try {
    testrun::panic("caught on purpose");
  } catch (const testrun::Panic& raised) {
    testrun::panic_caught();
    caught = std::strcmp(raised.message(), "caught on purpose") == 0 && raised.location().line > 0;
  }
  CHECK(caught);
}
