#include "platform/thread_identity.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "thread_names.hpp"
#include "wide.hpp"

namespace platform {
namespace {

constexpr std::size_t kSignalNameCapacity = 256;

thread_local std::string t_name;
thread_local bool t_named = false;

// The copy the stack-overflow handler reads, in a slot of the system's own thread-local
// storage: reading it is one call that needs next to no stack.
struct SignalSafeName {
  std::size_t length = 0;
  char bytes[kSignalNameCapacity];
};

DWORD name_slot() {
  static const DWORD slot = TlsAlloc();
  return slot;
}

// Static initialisation runs on the process's initial thread.
const DWORD g_main_thread_id = GetCurrentThreadId();

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Looked up at run time: systems before Windows 10 1607 (and some Wine versions) lack it.
SetThreadDescriptionFn set_thread_description() {
  static const auto function = [] {
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel == nullptr ? nullptr
                             : reinterpret_cast<SetThreadDescriptionFn>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  }();
  return function;
}

}  // namespace

const char* signal_safe_thread_name(std::size_t& length) {
  const auto* name = static_cast<const SignalSafeName*>(TlsGetValue(name_slot()));
  length = name == nullptr ? 0 : name->length;
  return name == nullptr ? nullptr : name->bytes;
}

void forget_current_thread_name() {
  delete static_cast<SignalSafeName*>(TlsGetValue(name_slot()));
  TlsSetValue(name_slot(), nullptr);
}

std::optional<std::string_view> current_thread_name() {
  if (!t_named) return std::nullopt;
  return std::string_view(t_name);
}

void set_current_thread_name(std::string_view name) {
  t_name.assign(name);
  t_named = true;
  auto* copy = static_cast<SignalSafeName*>(TlsGetValue(name_slot()));
  if (copy == nullptr) {
    copy = new SignalSafeName;
    TlsSetValue(name_slot(), copy);
  }
  copy->length = std::min(name.size(), kSignalNameCapacity);
  std::memcpy(copy->bytes, name.data(), copy->length);
  if (const auto describe = set_thread_description()) (void)describe(GetCurrentThread(), widen(name).c_str());
}

std::uint64_t current_thread_id() { return GetCurrentThreadId(); }

bool is_main_thread() { return GetCurrentThreadId() == g_main_thread_id; }

}  // namespace platform
