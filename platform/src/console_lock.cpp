// The one console lock of the process, and the writes to the console that take it; the
// same on every system.
#include <mutex>

#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/standard_streams.hpp"
#include "write_fully.hpp"

namespace testrun::platform {
namespace {

// Never destroyed: threads may still write while the main thread ends the process.
std::recursive_mutex*& console_mutex_slot() {
  static auto* mutex = new std::recursive_mutex;
  return mutex;
}

std::recursive_mutex& console_mutex() { return *console_mutex_slot(); }

// A copy made by fork while another thread wrote would find the lock held by a thread it
// does not have, and its first write would wait forever. The old lock is left as it is.
const bool g_console_lock_renewed_in_forks = on_forked_child([] { console_mutex_slot() = new std::recursive_mutex; });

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
