// Threads with a name and a stack size: the stack they get, again and again, and handles
// that let their thread go.
#include "testrun/platform/thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <future>
#include <thread>
#include <vector>

namespace {

// Touches `bytes` of the stack it is given, a frame at a time, and counts the frames whose
// bytes changed while it went deeper: a stack smaller than asked shows as a crash, one that
// another thread also runs on as changed bytes.
constexpr std::size_t FRAME = 4096;

std::size_t fill_stack(std::size_t bytes, unsigned char pattern) {
  volatile unsigned char frame[FRAME];
  for (std::size_t i = 0; i < FRAME; i += 256) frame[i] = pattern;
  const std::size_t deeper = bytes > FRAME ? fill_stack(bytes - FRAME, pattern) : 0;
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < FRAME; i += 256) wrong += frame[i] != pattern ? 1u : 0u;
  return deeper + wrong;
}

// How much of its stack a thread fills: ThreadSanitizer keeps its own thread data, which
// is large, on the thread's stack.
#ifdef RUNNING_UNDER_SANITIZER
constexpr std::size_t FILLED_PART = 8;
#else
constexpr std::size_t FILLED_PART = 2;
#endif

// Threads started one after another, joined in turn and a few at a time, each get the whole
// stack they asked for, of any size, with nobody else on it.
TEST(SpawnThread, EveryThreadGetsTheWholeStackItAskedFor) {
  for (const std::size_t stack_size : {std::size_t{256} << 10, std::size_t{1} << 20, std::size_t{4} << 20}) {
    for (int round = 0; round < 4; ++round) {
      std::vector<testrun::platform::Thread> threads;
      std::atomic<std::size_t> wrong{0};
      std::atomic<std::size_t> smallest{SIZE_MAX};
      for (int t = 0; t < 3; ++t) {
        auto thread = testrun::platform::spawn_thread("stack_user", stack_size, [&, t] {
          const std::size_t reported = testrun::platform::current_thread_stack_size();
          std::size_t seen = smallest.load();
          while (reported < seen && !smallest.compare_exchange_weak(seen, reported)) {
          }
          wrong += fill_stack(stack_size / FILLED_PART, static_cast<unsigned char>(0x40 + t));
        });
        ASSERT_TRUE(thread.has_value());
        threads.push_back(std::move(*thread));
      }
      for (auto& thread : threads) thread.join();
      EXPECT_EQ(wrong.load(), 0u) << stack_size;
      EXPECT_GE(smallest.load(), stack_size) << stack_size;
    }
  }
}

// A handle dropped while its thread runs lets the thread finish on its own, and one dropped
// after the thread ended releases what the thread left.
TEST(SpawnThread, ADroppedHandleLetsItsThreadFinish) {
  std::promise<void> go;
  std::promise<void> finished;
  {
    auto running = testrun::platform::spawn_thread("let_go", 1 << 20, [&, started = go.get_future().share()] {
      started.wait();
      (void)fill_stack(std::size_t{64} << 10, 0x5A);
      finished.set_value();
    });
    ASSERT_TRUE(running.has_value());
  }
  go.set_value();
  EXPECT_EQ(finished.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

  std::promise<void> ended;
  auto done = testrun::platform::spawn_thread("ended", 1 << 20, [&] { ended.set_value(); });
  ASSERT_TRUE(done.has_value());
  ended.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  *done = testrun::platform::Thread();  // detaches the ended thread
  auto after = testrun::platform::spawn_thread("after", 1 << 20, [] { (void)fill_stack(std::size_t{64} << 10, 1); });
  ASSERT_TRUE(after.has_value());
  after->join();
}

}  // namespace
