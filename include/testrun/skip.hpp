#pragma once
// A test that finds at run time that it cannot say anything here (a missing tool, an
// unsupported platform) stops with skip(reason): the runner reports it ignored with that
// reason instead of passed or failed.
#include <cstddef>

#include "testrun/detail/type_kinds.hpp"

namespace testrun {

// Ends the calling test's body as ignored, with the reason's bytes (none: no reason).
[[noreturn]] void skip_with(const char* reason, std::size_t size);

// Ends the calling test's body as ignored, with the reason shown beside it in every report
// format (an empty reason shows none). Call it on the test's own thread: on a thread the
// test started it ends the process like any other exception that leaves a thread.
template <detail::kinds::char_text Reason>
[[noreturn]] void skip(const Reason& reason) {
  const detail::kinds::TextSpan text = detail::kinds::span_of(reason);
  skip_with(text.data, text.size);
}

}  // namespace testrun
