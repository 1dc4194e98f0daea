// The registered inheritance; every thread start runs it (src/wrapped_start.cpp, and
// spawn_thread on Windows).
#include "testrun/platform/thread_inheritance.hpp"

#include <atomic>

#include "inherited_context.hpp"

namespace testrun::platform {
namespace {

std::atomic<ThreadInheritance> g_inheritance{nullptr};

}  // namespace

bool set_thread_inheritance(ThreadInheritance inherit) {
  g_inheritance.store(inherit, std::memory_order_release);
  // Both systems reach every thread started through pthread_create: the executable's own
  // definition on Linux, a wrapper on Windows.
  return true;
}

std::unique_ptr<InheritedContext> context_for_new_thread() {
  const ThreadInheritance inherit = g_inheritance.load(std::memory_order_acquire);
  return inherit != nullptr ? inherit() : nullptr;
}

}  // namespace testrun::platform
