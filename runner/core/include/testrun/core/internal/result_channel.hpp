#pragma once
// The channel over which worker threads hand finished tests to the driver: many senders,
// one receiver, unbounded, values moved through it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "testrun/model/test_case.hpp"

namespace testrun::core {

namespace detail {
// The queued values are queue[head...]. The storage outlives the values: sends allocate only
// when more values wait at once than ever before, not once per value.
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::vector<model::CompletedTest> queue;
  std::size_t head = 0;
  bool receiver_alive = true;

  bool empty() const { return head == queue.size(); }
  // The oldest value, and its removal once it has been moved out; the queue must not be
  // empty.
  model::CompletedTest& front() { return queue[head]; }
  void drop_front();
};
}  // namespace detail

// One producer's end. Cheap to copy; every started test holds one.
class ResultSender {
public:
  explicit ResultSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}

  // Queues the value; false (and the value dropped) when the receiver no longer exists.
  // Out of memory, it throws with the value left untouched, so the caller can still send
  // something smaller.
  bool send(model::CompletedTest&& completed) const;

private:
  std::shared_ptr<detail::ChannelState> state_;
};

// The driver's end. Destroying it makes later sends fail.
class ResultReceiver {
public:
  ResultReceiver();
  ResultReceiver(const ResultReceiver&) = delete;
  ResultReceiver& operator=(const ResultReceiver&) = delete;
  ~ResultReceiver();

  ResultSender sender() const { return ResultSender(state_); }

  // Waits without limit for the next value.
  model::CompletedTest recv();

  // Waits at most `timeout` for the next value; nothing when none came in time (a timeout
  // of zero or less only looks).
  std::optional<model::CompletedTest> recv_timeout(std::chrono::nanoseconds timeout);

  // Takes the next value when one is queued, without waiting.
  std::optional<model::CompletedTest> try_recv();

private:
  std::shared_ptr<detail::ChannelState> state_;
};

}  // namespace testrun::core
