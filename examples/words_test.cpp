/*
 * Tests and times an ASCII upper-casing helper: subtracting 32 turns 'a' (97) into 'A' (65), and
 * other bytes stay unchanged.
 */
#include <testrun/testrun.hpp>

#include <iostream>
#include <string>

std::string shout(std::string word) {
  for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return word + "!";
}

TESTRUN_TEST(shouts_a_word) {
  std::cout << "shouting hello\n";
  CHECK_EQ(shout("hello"), "HELLO!");
}

TESTRUN_BENCH(shouting_speed, bencher) {
  bencher.iter([] { (void)shout("benchmark"); });
}
