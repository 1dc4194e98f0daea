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
thread_local char t_signal_name[kSignalNameCapacity];
thread_local std::size_t t_signal_name_len = 0;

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
  length = t_signal_name_len;
  return t_signal_name;
}

std::optional<std::string_view> current_thread_name() {
  if (!t_named) return std::nullopt;
  return std::string_view(t_name);
}

void set_current_thread_name(std::string_view name) {
  t_name.assign(name);
  t_named = true;
  t_signal_name_len = std::min(name.size(), kSignalNameCapacity);
  std::memcpy(t_signal_name, name.data(), t_signal_name_len);
  if (const auto describe = set_thread_description()) (void)describe(GetCurrentThread(), widen(name).c_str());
}

std::uint64_t current_thread_id() { return GetCurrentThreadId(); }

bool is_main_thread() { return GetCurrentThreadId() == g_main_thread_id; }

}  // namespace platform
