// One failing test that prints 128 MiB in lines of 1 KiB: what capture costs in time and
// memory when a test prints a lot (bench/README.md compares it with large_output_floor).
#include <cstddef>
#include <iostream>
#include <string>

#include "testrun/testrun.hpp"

TESTRUN_TEST(prints_128_mib_and_fails) {
  constexpr std::size_t LINES = 128 * 1024;
  const std::string line = std::string(1023, 'x') + "\n";
  for (std::size_t i = 0; i < LINES; ++i) std::cout << line;
  CHECK_EQ(1, 2);
}
