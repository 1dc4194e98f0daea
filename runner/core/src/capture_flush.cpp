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
      // The routing may be inherited from the thread that started this one, owned by neither.
      CaptureBuffer* const buffer = current_output_capture();
      const std::shared_ptr<CaptureBuffer> owned = set_output_capture(nullptr);
      if (buffer != nullptr) (void)platform::write_all(platform::standard_output, buffer->contents());
    }
    previous(info);
  };
}

}  // namespace runner
