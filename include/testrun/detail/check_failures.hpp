#pragma once
// Where a failed check goes: a panic that ends the body, or a failure recorded while the
// body goes on; and the context messages in scope that every failure carries along.
//
// Context: a ScopedContext (TESTRUN_INFO) lives until the end of its scope; any panic or
// recorded failure of the same thread while it lives ends with one line per context in
// scope, outermost first: "\n  context: {text}". It reaches failures in helpers called from
// that scope and tracks each turn of a loop it is written in. Its text is made when it is
// built, so it shows the values as they were then.
//
// Recorded failures: while the runner runs a body, a failure of the "soft" checks is kept,
// with its position and context, and the body goes on. When the body returns, the recorded
// failures end it with one panic: a single failure's own text at its own position, or, for
// several, "{n} failures:" and then each as "{file}:{line}:{column}: {text}" on its own
// lines, in order, at the first one's position. A panic of the body itself (a stopping
// check) carries the recorded failures before its own text in the same form (the body may
// still catch that panic; they end it all the same); a C++ exception leaving the body first
// reports, through the panic hook, those no panic report showed. A thread that is not
// running a test body (one the test starts, for instance) cannot keep failures: there a soft
// check stops, as a stopping check does.
#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "testrun/detail/debug_writer.hpp"
#include "testrun/detail/type_kinds.hpp"

namespace testrun::detail {

// What a failed check does.
enum class OnFailure : std::uint8_t {
  Stop,      // panics: the body ends here
  Continue,  // is recorded: the body goes on and fails when it returns
};

// A part of a context message: texts and characters as they are, anything else by its
// debug text.
template <class T>
void write_context_part(DebugWriter& out, const void* value) {
  const T& part = *static_cast<const T*>(value);
  if constexpr (kinds::char_text<T>) {
    const kinds::TextSpan text = kinds::span_of(part);
    out.raw(text.data, text.size);
  } else if constexpr (kinds::same<kinds::remove_cv<T>, char>) {
    out.raw(&part, 1);
  } else {
    write_debug_text(out, part);
  }
}

// One context message, in scope as long as the object lives; its parts are joined without
// separators: ScopedContext("row ", 3) holds "row 3". Build it on the stack only.
class ScopedContext {
public:
  template <class... Parts>
  explicit ScopedContext(const Parts&... parts) {
    const ValueRef refs[] = {ValueRef{&parts, &write_context_part<Parts>}..., ValueRef{nullptr, nullptr}};
    enter(refs, sizeof...(Parts));
  }
  ~ScopedContext();
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;

  const std::string& text() const;
  const ScopedContext* outer() const { return outer_; }

private:
  // Writes the text and puts this context innermost on the calling thread.
  void enter(const ValueRef* parts, std::size_t count);

  std::string* text_ = nullptr;
  const ScopedContext* outer_ = nullptr;
};

}  // namespace testrun::detail
