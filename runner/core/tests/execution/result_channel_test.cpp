// The queue that carries finished tests from their worker threads to the driver.
#include "testrun/core/internal/result_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace testrun::core {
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

// However many values wait when the next one is sent or taken, they come out in the order
// they went in: a queue that empties each time, one that always keeps some waiting, and one
// that fills up first.
TEST(ResultChannel, KeepsTheOrderWhateverTheBacklog) {
  for (const int backlog : {0, 1, 3, 40}) {
    ResultReceiver receiver;
    const ResultSender sender = receiver.sender();
    testrun::model::TestId sent = 0;
    testrun::model::TestId expected = 0;
    const auto send_next = [&] {
      EXPECT_TRUE(sender.send(testrun::model::CompletedTest{sent++, {}, testrun::model::Passed{}, std::nullopt, {}}));
    };
    for (int i = 0; i < backlog; ++i) send_next();
    for (int round = 0; round < 100; ++round) {
      send_next();
      auto next = receiver.try_recv();
      ASSERT_TRUE(next.has_value()) << backlog;
      EXPECT_EQ(next->id, expected++) << backlog;
    }
    while (auto rest = receiver.try_recv()) EXPECT_EQ(rest->id, expected++) << backlog;
    EXPECT_EQ(expected, sent) << backlog;
  }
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
}  // namespace testrun::core
