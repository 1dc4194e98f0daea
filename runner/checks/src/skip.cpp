#include "testrun/skip.hpp"

#include <string>

#include "testrun/checks/skip_signal.hpp"

namespace testrun::checks {

void skip_with(const char* reason, std::size_t size) {
  if (size == 0) throw Skip{std::nullopt};
  throw Skip{std::string(reason, size)};
}

}  // namespace testrun::checks
