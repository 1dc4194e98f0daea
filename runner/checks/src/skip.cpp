/*
 * Signals a skip by throwing checks::Skip, with an empty reason turned into nullopt.
 */
#include "testrun/skip.hpp"

#include <string>

#include "testrun/checks/skip_signal.hpp"

namespace testrun {

void skip_with(const char* reason, std::size_t size) {
  if (size == 0) throw checks::Skip{std::nullopt};
  throw checks::Skip{std::string(reason, size)};
}

}  // namespace testrun
