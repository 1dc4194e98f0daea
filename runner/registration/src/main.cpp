// The main() of testrun::main: every registered test, run with the process's command line.
#include "testrun/registration.hpp"

int main() { return testrun::run_registered_tests(); }
