/*
 * Builds the texts that failed checks report, and turns a caught exception into text. The pieces
 * meet in plain strings: a condition cut from the check's source text or composed for a tolerance
 * goes into a failure text. Nothing here raises a panic or keeps state; only describing a caught
 * Panic touches the thread's panic count.
 */
#include "testrun/checks/check.hpp"

#include <exception>
#include <typeinfo>

#include "testrun/platform/type_names.hpp"

namespace testrun::checks::check_detail {

// The result is a view into written, so it must not outlive that text. For `f(a, b) > 0, "x, y"`
// only the middle comma counts, which leaves `f(a, b) > 0`.
std::string_view condition_part(std::string_view written) {
  // The message is the last argument: the text after the last comma outside brackets and
  // literals. A comma inside template arguments of the condition stays with it.
  std::size_t depth = 0;
  std::size_t last_comma = std::string_view::npos;
  char quote = 0;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    if (quote != 0) {
      if (c == '\\') {
        // Steps over the escaped character, so that \" does not end the literal.
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        break;
      case '(':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        // depth is unsigned: an unmatched closing bracket would wrap it and hide every later
        // comma.
        if (depth > 0) --depth;
        break;
      case ',':
        if (depth == 0) last_comma = i;
        break;
      default:
        break;
    }
  }
  if (last_comma == std::string_view::npos) return written;
  std::string_view condition = written.substr(0, last_comma);
  while (!condition.empty() && condition.back() == ' ') condition.remove_suffix(1);
  return condition;
}

std::string condition_failure_text(std::string_view condition, std::optional<std::string_view> message,
                                   std::optional<std::pair<std::string, std::string>> operands) {
  std::string out = assertion_failure_text(condition);
  if (message) {
    out += ": ";
    out += *message;
  }
  if (operands) {
    out += "\n  left: ";
    out += operands->first;
    out += "\n right: ";
    out += operands->second;
  }
  return out;
}

// Relative with tolerance 0.01 gives "|left - right| <= 0.01 * max(|left|, |right|)".
std::string near_condition(Bound bound, std::string_view tolerance_text) {
  std::string out = "|left - right| <= ";
  out += tolerance_text;
  if (bound == Bound::Relative) out += " * max(|left|, |right|)";
  return out;
}

std::string invalid_tolerance_text(std::string_view tolerance_text) {
  return "invalid tolerance " + std::string(tolerance_text) + ": it must be a number, zero or more";
}

// Call it only inside a catch handler: the rethrow terminates the process when no exception is
// being handled.
Thrown describe_current_exception() {
  try {
    throw;
  } catch (const Panic& raised) {
    // The panic ends here, so the thread's count must drop again.
    panic_caught();
    return {"panic: " + debug_text(raised.message), raised.message};
  } catch (const std::exception& error) {
    return {platform::demangle(typeid(error).name()) + ": " + debug_text(error.what()), std::string(error.what())};
  } catch (...) {
    // Such a value has no known message, hence the nullopt.
    return {"a value of type " + platform::current_exception_type_name(), std::nullopt};
  }
}

// The labels are padded so that their colons line up.
std::string throws_failure_text(std::string_view condition, std::string_view written, std::string_view threw) {
  std::string out = "assertion `";
  out += condition;
  out += "` failed\n expression: ";
  out += written;
  out += "\n      threw: ";
  out += threw;
  return out;
}

}  // namespace testrun::checks::check_detail
