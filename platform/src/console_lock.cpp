// The one console lock of the process, and the writes to the console that take it; the
// same on every system.
#include <mutex>

#include "testrun/platform/standard_streams.hpp"
#include "write_fully.hpp"

namespace testrun::platform {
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

IoStatus write_all(int descriptor, std::string_view bytes) {
  if (descriptor != standard_output && descriptor != standard_error) return write_fully(descriptor, bytes);
  const ConsoleLock lock;
  return write_fully(console_descriptor(descriptor), bytes);
}

IoStatus write_descriptor(int descriptor, std::string_view bytes) {
  const ConsoleLock lock;
  return write_fully(descriptor, bytes);
}

}  // namespace testrun::platform
