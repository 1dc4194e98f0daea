// What threads hand on to the threads they start.
#include "testrun/platform/thread_inheritance.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "testrun/platform/thread.hpp"

namespace {

// A new thread starts with its own zero here, so a 7 seen there must have come through enter().
thread_local int t_value = 0;
// Atomic because starts and ends happen on different threads: the nested thread's starter is
// itself a started thread.
std::atomic<int> g_handed_on{0};
std::atomic<int> g_left{0};

class HandedOnValue final : public testrun::platform::InheritedContext {
public:
  explicit HandedOnValue(int value) : value_(value) {}
  void enter() override { t_value = value_; }
  void leave() override {
    t_value = 0;
    ++g_left;
  }

private:
  int value_;
};

// Runs on the starting thread, before the new one exists, so t_value is still the starter's value.
std::unique_ptr<testrun::platform::InheritedContext> hand_on_value() {
  ++g_handed_on;
  return std::make_unique<HandedOnValue>(t_value);
}

TEST(ThreadInheritance, EveryNewThreadRunsWithWhatItsStarterHandsOnOnce) {
  ASSERT_TRUE(testrun::platform::set_thread_inheritance(hand_on_value));
  t_value = 7;
  int seen_by_std_thread = 0;
  int seen_by_nested = 0;
  int seen_by_spawned = 0;
  std::thread([&] {
    seen_by_std_thread = t_value;
    // This starter got its 7 only from enter(), so the nested thread shows that an inherited value
    // is handed on again.
    std::thread([&] { seen_by_nested = t_value; }).join();
  }).join();
  auto spawned = testrun::platform::spawn_thread("spawned", 1 << 20, [&] { seen_by_spawned = t_value; });
  ASSERT_TRUE(spawned.has_value());
  spawned->join();
  (void)testrun::platform::set_thread_inheritance(nullptr);
  t_value = 0;
  EXPECT_EQ(seen_by_std_thread, 7);
  EXPECT_EQ(seen_by_nested, 7);
  EXPECT_EQ(seen_by_spawned, 7);
  // Once per thread, spawn_thread's included: its threads are not wrapped a second time.
  EXPECT_EQ(g_handed_on.load(), 3);
  // Joining all three threads first makes this count final.
  EXPECT_EQ(g_left.load(), 3);
}

}  // namespace
