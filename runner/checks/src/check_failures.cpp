#include "testrun/checks/test_body.hpp"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "testrun/checks/failure_texts.hpp"
#include "testrun/checks/panic_hook.hpp"
#include "testrun/checks/position_text.hpp"
#include "testrun/debug_text.hpp"

namespace testrun::checks {
namespace {

struct RecordedFailure {
  std::string text;
  PanicLocation location;
  bool carried = false;  // a panic's report has shown it already
};

using FailureList = std::vector<RecordedFailure>;

// Plain pointers only: a thread_local object with a destructor corrupts MinGW's emulated
// TLS. The list belongs to the run_test_body call that installed it.
thread_local FailureList* t_recorded = nullptr;
thread_local const ScopedContext* t_innermost_context = nullptr;

std::string with_context(std::string message) {
  std::vector<const ScopedContext*> scopes;
  for (const ScopedContext* at = t_innermost_context; at != nullptr; at = at->outer()) scopes.push_back(at);
  for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
    message += "\n  context: ";
    message += (*it)->text();
  }
  return message;
}

// One failure among several: its position in front, since the report's header shows only
// the first.
std::string positioned(const RecordedFailure& failure) {
  return position_text(failure.location.file, failure.location.line, failure.location.column) + ": " + failure.text;
}

std::string combined_text(const FailureList& failures) {
  if (failures.size() == 1) return failures.front().text;
  std::string out = std::to_string(failures.size()) + " failures:";
  for (const RecordedFailure& failure : failures) out += "\n" + positioned(failure);
  return out;
}

// Installs a fresh list for one body and gives the previous one back at the end, however
// the body ends.
class Recording {
public:
  Recording() : previous_(std::exchange(t_recorded, &failures_)) {}
  ~Recording() {
    t_recorded = previous_;
    // A C++ exception leaves the body: the runner reports it next, and the failures recorded
    // before it must not vanish without a word.
    if (std::uncaught_exceptions() == 0) return;
    FailureList unshown;
    for (RecordedFailure& failure : failures_) {
      if (!failure.carried) unshown.push_back(std::move(failure));
    }
    if (!unshown.empty()) run_panic_hook(PanicInfo{combined_text(unshown), unshown.front().location, true});
  }
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  // Ends the body with its recorded failures, if any.
  void finish() {
    t_recorded = previous_;
    if (failures_.empty()) return;
    FailureList failures = std::move(failures_);
    failures_.clear();
    panic(combined_text(failures), failures.front().location);
  }

private:
  FailureList failures_;
  FailureList* previous_;
};

}  // namespace

void report_check_failure(OnFailure mode, std::string message, PanicLocation where) {
  if (mode == OnFailure::Stop || t_recorded == nullptr) panic(std::move(message), where);
  t_recorded->push_back(RecordedFailure{with_context(std::move(message)), where});
}

void run_test_body(const std::function<void()>& body) {
  Recording recording;
  call_with_short_backtrace(body);
  recording.finish();
}

std::string failure_report_for_panic(std::string message, PanicLocation where) {
  message = with_context(std::move(message));
  if (t_recorded == nullptr || t_recorded->empty()) return message;
  // Copied, not taken: the body may catch this panic and go on, and then the records must
  // still end it.
  FailureList failures = *t_recorded;
  for (RecordedFailure& failure : *t_recorded) failure.carried = true;
  failures.push_back(RecordedFailure{std::move(message), where});
  return combined_text(failures);
}

}  // namespace testrun::checks

namespace testrun::detail {

void ScopedContext::enter(const ValueRef* parts, std::size_t count) {
  auto text = std::make_unique<std::string>();
  for (std::size_t i = 0; i < count; ++i) append_text_of(*text, parts[i]);
  text_ = text.release();
  outer_ = std::exchange(checks::t_innermost_context, this);
}

ScopedContext::~ScopedContext() {
  checks::t_innermost_context = outer_;
  delete text_;
}

const std::string& ScopedContext::text() const { return *text_; }

}  // namespace testrun::detail
