#pragma once
// The failure texts of the checks, for code that reports in their words.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace testrun::checks {

// "assertion failed: {expression}" for a failed plain check.
std::string assertion_failure_text(std::string_view expression);

// "assertion `left {op} right` failed[: {message}]\n  left: {left}\n right: {right}" for a
// failed comparing check.
std::string comparison_failure_text(std::string_view op, std::string_view left_text, std::string_view right_text,
                                    std::optional<std::string_view> message = std::nullopt);

// "assertion `{condition}` failed[: {message}]\n  left: {left}\n right: {right}" for a check
// of two values under any condition.
std::string check_failure_text(std::string_view condition, std::string_view left_text, std::string_view right_text,
                               std::optional<std::string_view> message = std::nullopt);

// "index out of bounds: the len is {length} but the index is {index}".
std::string index_failure_text(std::size_t length, std::size_t index);

}  // namespace testrun::checks
