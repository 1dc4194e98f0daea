#include "runner/internal/capture_flush.hpp"

#include <utility>

#include "checks/capture.hpp"

namespace runner {

PanicHook capture_flush_hook(PanicHook previous) {
  return [previous = std::move(previous)](const PanicInfo& info) {
    if (!info.can_unwind) flush_capture_for_good();
    previous(info);
  };
}

}  // namespace runner
