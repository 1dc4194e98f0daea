#pragma once
// For each system's thread start: what the new thread receives from the thread starting it.
#include <memory>

#include "testrun/platform/thread_inheritance.hpp"

namespace testrun::platform {

// Runs the registered inheritance (thread_inheritance.hpp) on the starting thread; null when
// nothing is registered or nothing is handed on.
std::unique_ptr<InheritedContext> context_for_new_thread();

// Enters the context for its lifetime; nothing when there is none.
class EnteredContext {
public:
  explicit EnteredContext(InheritedContext* context) : context_(context) {
    if (context_ != nullptr) context_->enter();
  }
  ~EnteredContext() {
    if (context_ != nullptr) context_->leave();
  }
  EnteredContext(const EnteredContext&) = delete;
  EnteredContext& operator=(const EnteredContext&) = delete;

private:
  InheritedContext* context_;
};

}  // namespace testrun::platform
