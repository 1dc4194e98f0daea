#include "runner/panic.hpp"

#include <utility>

namespace runner {

// Provisional: reports and hooks arrive with the execution work.
void panic(std::string message, PanicLocation location) {
  throw Panic{std::move(message), location};
}

}  // namespace runner
