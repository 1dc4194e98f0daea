/*
 * Takes a panic from its raise to the exception that unwinds the body. panic_with counts it for
 * the thread, lets failure_report_for_panic add contexts and recorded failures, runs the installed
 * hook or write_panic_report, then throws a Panic with the same text. A panic raised while the
 * hook runs, or while another exception unwinds, ends the process instead. Threads share the hook
 * behind a mutex; the count and the in-report flag belong to each thread.
 */
#include "testrun/checks/panic_hook.hpp"

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include "testrun/checks/panic_report.hpp"
#include "testrun/checks/position_text.hpp"
#include "testrun/checks/test_body.hpp"
#include "testrun/platform/process_exit.hpp"
#include "testrun/platform/standard_streams.hpp"

namespace testrun::checks {
namespace {

// Raised by panic_with, lowered by panic_caught. write_panic_report prints a full backtrace from 2
// on, so code that catches a Panic without calling panic_caught makes the thread's next report
// verbose.
thread_local std::size_t t_panic_count = 0;
thread_local bool t_in_report_writer = false;

// The installed hook. Allocated once and never destroyed: worker threads may still panic
// while the main thread ends the process.
struct HookState {
  std::mutex mutex;
  std::shared_ptr<const PanicHook> hook;  // null: the standard hook
};

HookState& hook_state() {
  static HookState* instance = new HookState;
  return *instance;
}

}  // namespace

void run_panic_hook(const PanicInfo& info) {
  // This shared copy keeps the hook alive while it runs outside the lock, so a hook may itself
  // call set_panic_hook or take_panic_hook without deadlock.
  std::shared_ptr<const PanicHook> hook;
  {
    std::lock_guard<std::mutex> lock(hook_state().mutex);
    hook = hook_state().hook;
  }
  if (hook && *hook) {
    (*hook)(info);
  } else {
    write_panic_report(info);
  }
}

void set_panic_hook(PanicHook hook) {
  auto shared = std::make_shared<const PanicHook>(std::move(hook));
  std::lock_guard<std::mutex> lock(hook_state().mutex);
  hook_state().hook = std::move(shared);
}

PanicHook take_panic_hook() {
  std::shared_ptr<const PanicHook> previous;
  {
    std::lock_guard<std::mutex> lock(hook_state().mutex);
    previous = std::exchange(hook_state().hook, nullptr);
  }
  if (previous && *previous) return *previous;
  return write_panic_report;
}

std::size_t thread_panic_count() { return t_panic_count; }

void call_with_short_backtrace(const std::function<void()>& body) {
  body();
  // Keeps this frame on the stack (no tail call), so short backtraces can stop here.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

}  // namespace testrun::checks

namespace testrun {

void panic_caught() {
  if (checks::t_panic_count > 0) --checks::t_panic_count;
}

void panic_with(const char* bytes, std::size_t size, PanicLocation location) {
  std::string message(bytes, size);
  ++checks::t_panic_count;
  // Tested before the hook is run again, so a panic inside a report cannot start another report
  // and recurse.
  if (checks::t_in_report_writer) {
    const std::string text = "panicked at " + checks::position_text(location.file, location.line, location.column) +
                             ":\n" + message + "\nthread panicked while processing panic. aborting.\n";
    platform::write_to_standard_error(text);
    platform::abort_process();
  }
  message = checks::failure_report_for_panic(std::move(message), location);
  // Throwing while another exception unwinds would end in std::terminate without a word.
  const bool can_unwind = std::uncaught_exceptions() == 0;
  const checks::PanicInfo info{message, location, can_unwind};
  checks::t_in_report_writer = true;
  checks::run_panic_hook(info);
  checks::t_in_report_writer = false;
  if (!can_unwind) {
    platform::write_to_standard_error("thread caused non-unwinding panic. aborting.\n");
    platform::abort_process();
  }
  throw Panic(message.data(), message.size(), location);
}

namespace {

char* copy_of(const char* bytes, std::size_t size) {
  char* text = new char[size + 1];
  if (size > 0) std::memcpy(text, bytes, size);
  text[size] = '\0';
  return text;
}

}  // namespace

Panic::Panic(const char* message, std::size_t size, testrun::PanicLocation location)
    : text_(copy_of(message, size)), size_(size), location_(location) {}

Panic::Panic(const Panic& other)
    : text_(copy_of(other.text_, other.size_)), size_(other.size_), location_(other.location_) {}

// Leaves other with a null text_ and size 0, which the destructor and copy_of both accept.
Panic::Panic(Panic&& other) noexcept : text_(other.text_), size_(other.size_), location_(other.location_) {
  other.text_ = nullptr;
  other.size_ = 0;
}

Panic& Panic::operator=(const Panic& other) {
  if (this != &other) *this = Panic(other);
  return *this;
}

// The swap hands the old text to other, whose destructor frees it. Copy assignment relies on this:
// its temporary is built first, so a failed allocation leaves the target unchanged.
Panic& Panic::operator=(Panic&& other) noexcept {
  std::swap(text_, other.text_);
  std::swap(size_, other.size_);
  location_ = other.location_;
  return *this;
}

Panic::~Panic() { delete[] text_; }

}  // namespace testrun
