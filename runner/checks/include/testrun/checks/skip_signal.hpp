#pragma once
// What skip() throws, for the runner that catches it.
#include <optional>
#include <string>

namespace testrun::checks {

// Not a std::exception, so a body's `catch (const std::exception&)` does not swallow it; the
// runner catches it at the end of the body.
struct Skip {
  std::optional<std::string> reason;  // absent when the reason given was empty
};

}  // namespace testrun::checks
