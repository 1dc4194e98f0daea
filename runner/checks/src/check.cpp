/*
 * Turns the outcome of a failed check into its failure text and passes that text, with the
 * caller's OnFailure mode and position, to report_check_failure, which panics or records the
 * failure. Since recording returns, most functions here can return to the check that called them;
 * index_out_of_bounds panics directly instead. The exception checks share
 * describe_current_exception, which rethrows the exception being handled to learn its type, so
 * they must run inside a catch handler unless they report that nothing was thrown. That helper
 * also settles a caught panic with panic_caught, so it should run once per caught exception.
 */
#include "testrun/check.hpp"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>

#include "testrun/checks/failure_texts.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/checks/test_body.hpp"
#include "testrun/debug_text.hpp"
#include "testrun/platform/type_names.hpp"

namespace testrun::detail {

// The checks layer carries out what the macros expand to.
using namespace checks;

namespace {

// The condition's text: every argument as written but the last, which is the message. The
// whole text ends with the message's own, so that is cut off with the comma before it.
std::string_view condition_part(std::string_view written, std::string_view message_written) {
  // With no message text, or one that is not the tail of the whole, there is nothing to cut and
  // the full text stands.
  if (message_written.empty() || !written.ends_with(message_written)) return written;
  // For `n > 0, "bad"` with the message `"bad"`, this leaves `n > 0, `; trimming the spaces, the
  // comma and any spaces before it gives `n > 0`.
  std::string_view condition = written.substr(0, written.size() - message_written.size());
  while (!condition.empty() && condition.back() == ' ') condition.remove_suffix(1);
  // Without a comma in front, the tail was not a separate last argument, as when the message is
  // the whole text, so nothing is cut.
  if (!condition.ends_with(',')) return written;
  condition.remove_suffix(1);
  while (!condition.empty() && condition.back() == ' ') condition.remove_suffix(1);
  return condition;
}

// Keeps a message that is present but empty distinct from an absent one. The view borrows the
// message's characters, so it must not outlive them.
std::optional<std::string_view> view_of(Message message) {
  if (!message.present) return std::nullopt;
  return std::string_view(message.data, message.size);
}

// What an exception check saw thrown.
struct Thrown {
  std::string description;          // "std::invalid_argument: \"bad\"", "panic: \"...\"", ...
  // Absent for a thrown value of any other type, which makes check_exception_text fail whatever
  // text it expects.
  std::optional<std::string> text;  // what() of a std::exception, a panic's message
};

// Inside a handler: what is being handled. A Panic counts as caught.
Thrown describe_current_exception() {
  try {
    // Rethrowing with no exception being handled would call std::terminate, hence the need for an
    // enclosing handler.
    throw;
  } catch (const Panic& raised) {
    // Brings the thread's panic count back down, because this panic ends here instead of unwinding
    // further.
    panic_caught();
    return {"panic: " + debug_text_of(panic_text(raised)), panic_text(raised)};
  } catch (const std::exception& error) {
    // The reference is to a polymorphic class, so typeid names the type actually thrown, not
    // std::exception.
    return {platform::demangle(typeid(error).name()) + ": " + debug_text_of(error.what()), std::string(error.what())};
  } catch (...) {
    return {"a value of type " + platform::current_exception_type_name(), std::nullopt};
  }
}

// "assertion `{condition}` failed\n expression: {written}\n      threw: {threw}".
std::string throws_failure_text(std::string_view condition, std::string_view written, std::string_view threw) {
  std::string out = "assertion `";
  out += condition;
  out += "` failed\n expression: ";
  out += written;
  out += "\n      threw: ";
  out += threw;
  return out;
}

std::string containing_condition(kinds::TextSpan expected) {
  return "expression throws a message containing " + debug_text_of(std::string_view(expected.data, expected.size));
}

// "|left - right| <= {tolerance}" or "... * max(|left|, |right|)".
std::string near_condition(Bound bound, std::string_view tolerance_text) {
  std::string out = "|left - right| <= ";
  out += tolerance_text;
  if (bound == Bound::Relative) out += " * max(|left|, |right|)";
  return out;
}

}  // namespace

// Returns exactly -1, 0 or 1. A null pointer equals another null and sorts before every string,
// the empty one included: null against "" gives -1.
int compare_c_strings(const char* left, std::size_t left_size, bool left_null, const char* right,
                      std::size_t right_size, bool right_null) {
  if (left_null || right_null) return left_null == right_null ? 0 : (left_null ? -1 : 1);
  // The given sizes bound the comparison, so an embedded NUL does not end it. The magnitude of
  // compare's result is unspecified, so only its sign is kept.
  const int order = std::string_view(left, left_size).compare(std::string_view(right, right_size));
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The last argument's text is used only when a message is present; for `n > 0, "bad"` the result
// starts `assertion failed: n > 0: bad`. A non-null operands must point at two values, left then
// right.
void condition_failed(OnFailure mode, const char* written, const char* last_written, Message message,
                      const ValueRef* operands, PanicLocation where) {
  std::string out =
      assertion_failure_text(message.present ? condition_part(written, last_written) : std::string_view(written));
  if (message.present) {
    out += ": ";
    out.append(message.data, message.size);
  }
  if (operands != nullptr) {
    out += "\n  left: ";
    append_text_of(out, operands[0]);
    out += "\n right: ";
    append_text_of(out, operands[1]);
  }
  report_check_failure(mode, std::move(out), where);
}

void comparison_failed(OnFailure mode, const char* symbol, ValueRef left, ValueRef right, Message message,
                       PanicLocation where) {
  report_check_failure(mode, comparison_failure_text(symbol, text_of(left), text_of(right), view_of(message)), where);
}

void near_failed(OnFailure mode, Bound bound, ValueRef left, ValueRef right, ValueRef tolerance, Message message,
                 PanicLocation where) {
  report_check_failure(
      mode,
      check_failure_text(near_condition(bound, text_of(tolerance)), text_of(left), text_of(right), view_of(message)),
      where);
}

void invalid_tolerance(OnFailure mode, ValueRef tolerance, PanicLocation where) {
  report_check_failure(mode, "invalid tolerance " + text_of(tolerance) + ": it must be a number, zero or more", where);
}

// The description is dropped; the call matters for its side effect, settling the panic when the
// expected exception is one.
void exception_expected() { (void)describe_current_exception(); }

void nothing_thrown(OnFailure mode, const char* condition, const char* written, PanicLocation where) {
  report_check_failure(mode, throws_failure_text(condition, written, "nothing"), where);
}

void wrong_exception(OnFailure mode, const char* written, const char* type_written, bool inside_handler,
                     PanicLocation where) {
  // inside_handler guards the rethrow: when nothing was thrown there is no current exception to
  // describe.
  const std::string threw = inside_handler ? describe_current_exception().description : std::string("nothing");
  report_check_failure(mode, throws_failure_text("expression throws " + std::string(type_written), written, threw),
                       where);
}

// Describes the exception before comparing, so a panic is settled even when the check passes. The
// match is a case-sensitive substring search, and an empty expected text matches any exception
// that carries a text.
void check_exception_text(OnFailure mode, const char* written, kinds::TextSpan expected, PanicLocation where) {
  const Thrown thrown = describe_current_exception();
  if (thrown.text && thrown.text->find(std::string_view(expected.data, expected.size)) != std::string::npos) return;
  report_check_failure(mode, throws_failure_text(containing_condition(expected), written, thrown.description), where);
}

// Counterpart of check_exception_text for an expression that threw nothing: the same condition
// wording, but no active exception needed.
void no_exception_text(OnFailure mode, const char* written, kinds::TextSpan expected, PanicLocation where) {
  report_check_failure(mode, throws_failure_text(containing_condition(expected), written, "nothing"), where);
}

void unexpected_exception(OnFailure mode, const char* written, PanicLocation where) {
  // A panic inside is no exception of the code under test: it goes on, already reported.
  try {
    // Lets a Panic leave before describe_current_exception could settle it, so it keeps unwinding
    // with its count unchanged.
    throw;
  } catch (const Panic&) {
    throw;
  } catch (...) {
  }
  // The inner handler has ended, but the caller's is still active, so the same exception can be
  // rethrown once more for its description.
  report_check_failure(
      mode, throws_failure_text("expression throws nothing", written, describe_current_exception().description), where);
}

// Takes no OnFailure mode: the panic never returns, so the code that asked for the element does
// not go on without it.
void index_out_of_bounds(std::size_t length, std::size_t index, PanicLocation where) {
  panic(index_failure_text(length, index), where);
}

}  // namespace testrun::detail
