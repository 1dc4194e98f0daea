#include "testrun/platform/thread.hpp"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "inherited_context.hpp"
#include "stack_guard.hpp"
#include "testrun/platform/thread_identity.hpp"
#include "thread_names.hpp"

namespace testrun::platform {
namespace {

HANDLE native_of(std::uintptr_t native) { return reinterpret_cast<HANDLE>(native); }

struct StartData {
  std::string name;
  std::function<void()> body;
  std::unique_ptr<InheritedContext> inherited;
};

DWORD WINAPI thread_start(void* raw) {
  std::unique_ptr<StartData> data(static_cast<StartData*>(raw));
  set_current_thread_name(data->name);
  guard_thread_stack();
  {
    const EnteredContext entered(data->inherited.get());
    data->body();
  }
  forget_current_thread_name();
  return 0;
}

// The system's way of saying that there are no resources for another thread now.
bool would_block(DWORD last_error) {
  return last_error == ERROR_NOT_ENOUGH_MEMORY || last_error == ERROR_OUTOFMEMORY ||
         last_error == ERROR_NO_SYSTEM_RESOURCES || last_error == ERROR_COMMITMENT_LIMIT;
}

}  // namespace

void Thread::detach() {
  if (joinable_) CloseHandle(native_of(native_));
  joinable_ = false;
}

void Thread::join() {
  if (!joinable_) return;
  WaitForSingleObject(native_of(native_), INFINITE);
  CloseHandle(native_of(native_));
  joinable_ = false;
}

Expected<Thread, std::error_code> spawn_thread(std::string name, std::size_t stack_size, std::function<void()> body) {
  install_fault_handler_once();
  // The system rounds a reservation up to its allocation granularity. A size that the
  // rounding carries past the address width is no stack it can give (Wine wraps it round to
  // a tiny one), so it is refused here as the system refuses a parameter it cannot take.
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  if (stack_size > SIZE_MAX - system.dwAllocationGranularity + 1) {
    return Unexpected<std::error_code>(std::error_code(ERROR_INVALID_PARAMETER, std::system_category()));
  }
  auto* data = new StartData{std::move(name), std::move(body), context_for_new_thread()};
  // The size is the stack's reservation, as asked: CreateThread takes it at full width (the
  // C runtime's _beginthreadex would cut it to 32 bits), so a request the system cannot
  // honour is refused rather than turned into another stack.
  SetLastError(0);
  HANDLE created = CreateThread(nullptr, stack_size, thread_start, data, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  const auto handle = reinterpret_cast<std::uintptr_t>(created);
  if (handle == 0) {
    const DWORD last_error = GetLastError();
    delete data;
    if (would_block(last_error)) {
      return Unexpected<std::error_code>(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return Unexpected<std::error_code>(std::error_code(static_cast<int>(last_error), std::system_category()));
  }
  Thread thread;
  thread.native_ = handle;
  thread.joinable_ = true;
  return thread;
}

std::size_t current_thread_stack_size() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return static_cast<std::size_t>(high - low);
}

}  // namespace testrun::platform
