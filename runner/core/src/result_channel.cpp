/*
 * Passes completed tests from senders to one receiver through a queue guarded by a mutex and a
 * condition variable. Once the receiver is gone, sends are refused.
 */
#include "testrun/runner/internal/result_channel.hpp"

#include <utility>

namespace testrun::runner {

bool ResultSender::send(model::CompletedTest&& completed) const {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // On refusal the result has not been moved from, so the caller still holds it.
    if (!state_->receiver_alive) return false;
    state_->queue.push_back(std::move(completed));
  }
  state_->ready.notify_one();
  return true;
}

ResultReceiver::ResultReceiver() : state_(std::make_shared<detail::ChannelState>()) {}

ResultReceiver::~ResultReceiver() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->receiver_alive = false;
  // Unread results are dropped here, under the lock, and the cleared flag keeps later sends from
  // adding more.
  state_->queue.clear();
}

model::CompletedTest ResultReceiver::recv() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // Blocks without limit until a result arrives; the predicate also covers spurious wakeups.
  state_->ready.wait(lock, [&] { return !state_->queue.empty(); });
  model::CompletedTest next = std::move(state_->queue.front());
  state_->queue.pop_front();
  return next;
}

std::optional<model::CompletedTest> ResultReceiver::recv_timeout(std::chrono::nanoseconds timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  // A zero or negative timeout skips the wait and just polls the queue.
  if (timeout > std::chrono::nanoseconds::zero()) {
    state_->ready.wait_for(lock, timeout, [&] { return !state_->queue.empty(); });
  }
  if (state_->queue.empty()) return std::nullopt;
  model::CompletedTest next = std::move(state_->queue.front());
  state_->queue.pop_front();
  return next;
}

std::optional<model::CompletedTest> ResultReceiver::try_recv() {
  return recv_timeout(std::chrono::nanoseconds::zero());
}

}  // namespace testrun::runner
