#include "stack_pool.hpp"

#include <sys/mman.h>

#include <mutex>
#include <vector>

namespace testrun::platform {
namespace {

// As much as the C library keeps of the stacks it makes itself: enough for every test
// thread of a run, not so much that a run holds on to memory it no longer uses.
constexpr std::size_t POOL_BYTES = std::size_t{40} << 20;

// Never destroyed: threads may be joined while the process ends.
struct Pool {
  std::mutex mutex;
  std::vector<OwnedStack> stacks;
  std::size_t bytes = 0;
};

Pool& pool() {
  static auto* instance = new Pool;
  return *instance;
}

std::optional<OwnedStack> map_stack(std::size_t usable, std::size_t guard) {
  const std::size_t length = usable + guard;
  if (length < usable) return std::nullopt;
  // Mapped inaccessible, then opened above the guard: the guard is address space only.
  void* mapping = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return std::nullopt;
  const OwnedStack stack{reinterpret_cast<std::uintptr_t>(mapping), length, guard};
  if (mprotect(reinterpret_cast<void*>(stack.base()), usable, PROT_READ | PROT_WRITE) != 0) {
    munmap(mapping, length);
    return std::nullopt;
  }
  return stack;
}

}  // namespace

std::optional<OwnedStack> take_stack(std::size_t usable, std::size_t guard) {
  {
    Pool& kept = pool();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    for (auto it = kept.stacks.begin(); it != kept.stacks.end(); ++it) {
      if (it->usable() == usable && it->guard == guard) {
        const OwnedStack stack = *it;
        kept.stacks.erase(it);
        kept.bytes -= stack.length;
        return stack;
      }
    }
  }
  return map_stack(usable, guard);
}

void give_back_stack(const OwnedStack& stack) {
  {
    Pool& kept = pool();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    if (kept.bytes + stack.length <= POOL_BYTES) {
      try {
        kept.stacks.push_back(stack);
        kept.bytes += stack.length;
        return;
      } catch (...) {
        // No room to keep it: it goes back to the system.
      }
    }
  }
  munmap(reinterpret_cast<void*>(stack.mapping), stack.length);
}

}  // namespace testrun::platform
