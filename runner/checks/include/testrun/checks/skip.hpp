#pragma once
// A test that finds at run time that it cannot say anything here (a missing tool, an
// unsupported platform) stops with skip(reason): the runner reports it ignored with that
// reason instead of passed or failed.
#include <optional>
#include <string>
#include <utility>

namespace testrun::checks {

// What skip() throws. Not a std::exception, so a body's `catch (const std::exception&)`
// does not swallow it; the runner catches it at the end of the body.
struct Skip {
  std::optional<std::string> reason;  // absent when the reason given was empty
};

// Ends the calling test's body as ignored, with the reason shown beside it in every report
// format. Call it on the test's own thread: on a thread the test started it ends the
// process like any other exception that leaves a thread.
[[noreturn]] inline void skip(std::string reason) {
  if (reason.empty()) throw Skip{std::nullopt};
  throw Skip{std::move(reason)};
}

}  // namespace testrun::checks
