#pragma once
// Where a failed check goes: a panic that ends the body, or a failure recorded while the
// body goes on; and the context messages in scope that every failure carries along.
//
// Context: a ScopedContext (TESTRUN_INFO) lives until the end of its scope; any panic or
// recorded failure of the same thread while it lives ends with one line per context in
// scope, outermost first: "\n  context: {text}". It reaches failures in helpers called from
// that scope and tracks each turn of a loop it is written in.
//
// Recorded failures: while run_test_body runs a body, a failure of the "soft" checks is
// kept, with its position and context, and the body goes on. When the body returns, the
// recorded failures end it with one panic: a single failure's own text at its own
// position, or, for several, "{n} failures:" and then each as "{file}:{line}:{column}:
// {text}" on its own lines, in order, at the first one's position. A panic of the body
// itself (a stopping check) carries the recorded failures before its own text in the same
// form (the body may still catch that panic; they end it all the same); a C++ exception
// leaving the body first reports, through the panic hook, those no panic report showed. A
// thread that is not running a test body (one the test starts, for instance) cannot keep
// failures: there a soft check stops, as a stopping check does.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "testrun/checks/debug_text.hpp"
#include "testrun/checks/panic.hpp"

namespace testrun::checks {

// What a failed check does.
enum class OnFailure : std::uint8_t {
  Stop,      // panics: the body ends here
  Continue,  // is recorded: the body goes on and fails when it returns
};

// Panics with message at where (Stop), or records the failure (Continue; a panic when the
// calling thread runs no test body).
void report_check_failure(OnFailure mode, std::string message, PanicLocation where);

// Runs a test body so that failures recorded on the calling thread end it with a panic once
// it returns (see above). Nested calls keep their own records.
void run_test_body(const std::function<void()>& body);

// For panic(): the panic's message with the calling thread's context lines appended and its
// recorded failures in front. Only the panic machinery calls this.
std::string failure_report_for_panic(std::string message, PanicLocation where);

// One context message, in scope as long as the object lives. Build it on the stack only.
class ScopedContext {
public:
  explicit ScopedContext(std::string text);
  ~ScopedContext();
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;

  const std::string& text() const { return text_; }
  const ScopedContext* outer() const { return outer_; }

private:
  std::string text_;
  const ScopedContext* outer_;
};

// The text of TESTRUN_INFO's arguments: texts and characters as they are, anything else by
// its debug text, all joined without separators: context_text("row ", 3) is "row 3".
template <class... Parts>
std::string context_text(const Parts&... parts) {
  std::string out;
  const auto append = [&out](const auto& part) {
    using Part = std::remove_cvref_t<decltype(part)>;
    if constexpr (std::is_convertible_v<const Part&, std::string_view>) {
      out += std::string_view(part);
    } else if constexpr (std::same_as<Part, char>) {
      out += part;
    } else {
      out += debug_text_of(part);
    }
  };
  (append(parts), ...);
  return out;
}

}  // namespace testrun::checks
