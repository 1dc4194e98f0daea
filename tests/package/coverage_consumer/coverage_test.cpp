#include <testrun/testrun.hpp>

namespace {

// The measured code: its counters must reach the coverage data though the run fails.
int twice(int value) { return 2 * value; }

}  // namespace

TESTRUN_TEST(passes) { CHECK_EQ(twice(2), 4); }

TESTRUN_TEST(fails_on_purpose) { CHECK_EQ(twice(2), 5); }

// Memory that nothing points to any more when the run ends: LeakSanitizer, where it is
// built in, reports it.
TESTRUN_TEST(leaks_on_purpose) {
  int* volatile leaked = new int[16]{};
  leaked = nullptr;
  static_cast<void>(leaked);
}
