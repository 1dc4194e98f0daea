// The first test file of the quick start.
#include <testrun/testrun.hpp>

#include <string>

std::string greet(const std::string& name) { return "Hello, " + name + "!"; }

TESTRUN_TEST(greets_by_name) { CHECK_EQ(greet("Ada"), "Hello, Ada!"); }

TESTRUN_TEST(greets_the_world) { CHECK_EQ(greet("world"), "Hello, World!"); }
