#pragma once
// The stacks spawn_thread gives its threads: mapped by the process itself with a guard
// below, so that the thread's stack is known without asking the system on the thread, and
// kept for the next thread once the one that ran on it has been joined.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace testrun::platform {

struct OwnedStack {
  std::uintptr_t mapping = 0;  // the guard's first byte
  std::size_t length = 0;      // guard and stack
  std::size_t guard = 0;

  std::uintptr_t base() const { return mapping + guard; }  // the lowest usable byte
  std::size_t usable() const { return length - guard; }
};

// A stack of `usable` bytes (a whole number of pages) above a guard of `guard` bytes (the
// same), one a joined thread gave back when there is one of that shape; nothing when the
// system has no memory for it.
std::optional<OwnedStack> take_stack(std::size_t usable, std::size_t guard);

// For the next thread: the thread that ran on it has ended and been joined. Beyond what
// the pool keeps, the stack is unmapped.
void give_back_stack(const OwnedStack& stack);

}  // namespace testrun::platform
