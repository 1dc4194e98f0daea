// The one console lock of the process; the same on every system.
#include <mutex>

#include "platform/standard_streams.hpp"

namespace platform {
namespace {

// Never destroyed: threads may still write while the main thread ends the process.
std::recursive_mutex& console_mutex() {
  static auto* mutex = new std::recursive_mutex;
  return *mutex;
}

}  // namespace

ConsoleLock::ConsoleLock() { console_mutex().lock(); }

ConsoleLock::~ConsoleLock() { console_mutex().unlock(); }

void lock_console_forever() { console_mutex().lock(); }

}  // namespace platform
