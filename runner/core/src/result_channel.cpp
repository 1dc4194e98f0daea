#include "testrun/core/internal/result_channel.hpp"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace testrun::core {

// A send that grows the storage moves the queued values; moving must not throw, so that a
// send out of memory leaves the queue and the value as they were.
static_assert(std::is_nothrow_move_constructible_v<model::CompletedTest>);

namespace detail {

void ChannelState::drop_front() {
  ++head;
  if (head == queue.size()) {
    queue.clear();
    head = 0;
  } else if (head * 2 >= queue.size()) {
    // A receiver that never quite catches up would otherwise keep every spent slot: the
    // few values still waiting move to the front instead.
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(head));
    head = 0;
  }
}

}  // namespace detail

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
  state_->queue.clear();
  state_->head = 0;
}

model::CompletedTest ResultReceiver::recv() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->ready.wait(lock, [&] { return !state_->empty(); });
  model::CompletedTest next = std::move(state_->front());
  state_->drop_front();
  return next;
}

std::optional<model::CompletedTest> ResultReceiver::recv_timeout(std::chrono::nanoseconds timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (timeout > std::chrono::nanoseconds::zero()) {
    state_->ready.wait_for(lock, timeout, [&] { return !state_->empty(); });
  }
  if (state_->empty()) return std::nullopt;
  std::optional<model::CompletedTest> next(std::in_place, std::move(state_->front()));
  state_->drop_front();
  return next;
}

std::optional<model::CompletedTest> ResultReceiver::try_recv() {
  return recv_timeout(std::chrono::nanoseconds::zero());
}

}  // namespace testrun::core
