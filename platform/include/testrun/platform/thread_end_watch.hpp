#pragma once
// A thread can be ended in the middle of its code by the system's own thread exit
// (pthread_exit where it does not unwind, ExitThread, _endthreadex): none of its frames'
// clean-up runs then, so the code that would notice cannot. A watch notices instead.

namespace testrun::platform {

using ThreadEndHandler = void (*)(void* context) noexcept;

// While the watch lives, handler(context) runs on the calling thread if the thread ends
// that way; context must not live on the thread's stack, which is gone by then. Where a
// thread that exits is unwound (Linux), the frames' own clean-up runs instead and the watch
// does nothing. The process has one handler: every watch must pass the same one.
class ThreadEndWatch {
public:
  ThreadEndWatch(ThreadEndHandler handler, void* context) noexcept;
  ~ThreadEndWatch();
  ThreadEndWatch(const ThreadEndWatch&) = delete;
  ThreadEndWatch& operator=(const ThreadEndWatch&) = delete;
};

}  // namespace testrun::platform
