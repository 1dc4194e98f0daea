/*
 * Turns a test body's status code into a verdict: nothing for zero, otherwise a text naming the
 * code.
 */
#include "testrun/checks/termination.hpp"

namespace testrun::checks {

std::optional<std::string> check_termination_value(std::int32_t code) {
  if (code == 0) return std::nullopt;
  return "the test returned a termination value with a non-zero status code (" + std::to_string(code) +
         ") which indicates a failure";
}

}  // namespace testrun::checks
