#pragma once
// Turning a test function's termination value into a test body's result.
#include <cstdint>
#include <optional>
#include <string>

namespace testrun::checks {

// Nothing (success) for 0; otherwise "the test returned a termination value with a non-zero
// status code ({code}) which indicates a failure", code in signed decimal.
std::optional<std::string> check_termination_value(std::int32_t code);

}  // namespace testrun::checks
