#include "testrun/platform/thread_end_watch.hpp"

namespace testrun::platform {

// pthread_exit unwinds the thread's frames here, so their destructors see it end.
ThreadEndWatch::ThreadEndWatch(ThreadEndHandler, void*) noexcept {}

ThreadEndWatch::~ThreadEndWatch() = default;

}  // namespace testrun::platform
