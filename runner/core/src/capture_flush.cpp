#include "runner/internal/capture_flush.hpp"

#include <memory>
#include <utility>

#include "checks/capture.hpp"
#include "platform/standard_streams.hpp"

namespace runner {

PanicHook capture_flush_hook(PanicHook previous) {
  return [previous = std::move(previous)](const PanicInfo& info) {
    if (!info.can_unwind) {
      platform::lock_console_forever();
      if (std::shared_ptr<CaptureBuffer> buffer = set_output_capture(nullptr)) {
        (void)platform::write_all(platform::standard_output, buffer->contents());
      }
    }
    previous(info);
  };
}

}  // namespace runner
