/*
 * Builds the message texts for failed assertions, comparisons and index checks. Operands arrive
 * already turned into text, except in the index check, which formats its two numbers itself.
 */
#include "testrun/checks/failure_texts.hpp"

#include "testrun/debug_text.hpp"

namespace testrun::checks {

std::string assertion_failure_text(std::string_view expression) {
  std::string out = "assertion failed: ";
  out += expression;
  return out;
}

std::string check_failure_text(std::string_view condition, std::string_view left_text, std::string_view right_text,
                               std::optional<std::string_view> message) {
  std::string out = "assertion `";
  out += condition;
  out += "` failed";
  if (message) {
    out += ": ";
    out += *message;
  }
  // Two spaces before left and one before right put both colons in the same column, so the values
  // line up.
  out += "\n  left: ";
  out += left_text;
  out += "\n right: ";
  out += right_text;
  return out;
}

std::string comparison_failure_text(std::string_view op, std::string_view left_text, std::string_view right_text,
                                    std::optional<std::string_view> message) {
  // With op "==" the first line reads "assertion `left == right` failed".
  return check_failure_text("left " + std::string(op) + " right", left_text, right_text, message);
}

std::string index_failure_text(std::size_t length, std::size_t index) {
  return "index out of bounds: the len is " + debug_text_of(length) + " but the index is " + debug_text_of(index);
}

}  // namespace testrun::checks
