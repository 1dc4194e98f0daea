#include <windows.h>

#include <atomic>

#include "testrun/platform/thread_end_watch.hpp"

namespace testrun::platform {
namespace {

std::atomic<ThreadEndHandler> g_handler{nullptr};

// The system calls it as the thread ends, for a slot that still holds a value: only a watch
// that was never destroyed leaves one.
void WINAPI on_thread_end(void* context) {
  if (context == nullptr) return;
  if (const ThreadEndHandler handler = g_handler.load()) handler(context);
}

// Fiber-local storage, because the system calls its slot's callback on every way a thread
// ends, ExitThread included; thread-local storage has no such callback.
DWORD watch_slot() {
  static const DWORD slot = FlsAlloc(on_thread_end);
  return slot;
}

}  // namespace

ThreadEndWatch::ThreadEndWatch(ThreadEndHandler handler, void* context) noexcept {
  g_handler.store(handler);
  if (const DWORD slot = watch_slot(); slot != FLS_OUT_OF_INDEXES) FlsSetValue(slot, context);
}

ThreadEndWatch::~ThreadEndWatch() {
  if (const DWORD slot = watch_slot(); slot != FLS_OUT_OF_INDEXES) FlsSetValue(slot, nullptr);
}

}  // namespace testrun::platform
