// The queue that carries finished tests from their worker threads to the driver.
#include "testrun/runner/internal/result_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace testrun::runner {
namespace {

using namespace std::chrono_literals;

// An empty channel makes the timed receive return nothing. The producer then sends ids 0 to 2 from
// its own copy of the sender, and they must arrive in that order, with nothing left over for
// try_recv.
TEST(ResultChannel, DeliversInOrderAndTimesOut) {
  ResultReceiver receiver;
  EXPECT_FALSE(receiver.recv_timeout(10ms).has_value());
  const ResultSender sender = receiver.sender();
  std::thread producer([sender] {
    for (testrun::model::TestId id = 0; id < 3; ++id)
      EXPECT_TRUE(sender.send(testrun::model::CompletedTest{id, {}, testrun::model::Passed{}, std::nullopt, {}}));
  });
  for (testrun::model::TestId id = 0; id < 3; ++id) EXPECT_EQ(receiver.recv().id, id);
  producer.join();
  EXPECT_FALSE(receiver.try_recv().has_value());
}

// A sender may outlive its receiver. Sending then returns false, so a worker that finishes late
// gets an answer and does not wait.
TEST(ResultChannel, SendingFailsOnceTheReceiverIsGone) {
  auto receiver = std::make_unique<ResultReceiver>();
  const ResultSender sender = receiver->sender();
  receiver.reset();
  EXPECT_FALSE(sender.send(testrun::model::CompletedTest{}));
}

}  // namespace
}  // namespace testrun::runner
