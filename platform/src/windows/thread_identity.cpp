#include "testrun/platform/thread_identity.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "thread_names.hpp"
#include "wide.hpp"

namespace testrun::platform {
namespace {

constexpr std::size_t SIGNAL_NAME_CAPACITY = 256;

// The calling thread's name, in a slot of the system's own thread-local storage rather than
// in a thread_local object: with MinGW's emulated TLS, destroying thread_local objects at a
// thread's end corrupted the heap now and then while other threads ran. The stack-overflow
// handler reads the plain copy: one call that needs next to no stack.
struct ThreadName {
  std::string name;
  std::size_t length = 0;
  char bytes[SIGNAL_NAME_CAPACITY];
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
  const auto* name = static_cast<const ThreadName*>(TlsGetValue(name_slot()));
  length = name == nullptr ? 0 : name->length;
  return name == nullptr ? nullptr : name->bytes;
}

void forget_current_thread_name() {
  delete static_cast<ThreadName*>(TlsGetValue(name_slot()));
  TlsSetValue(name_slot(), nullptr);
}

std::optional<std::string_view> current_thread_name() {
  const auto* name = static_cast<const ThreadName*>(TlsGetValue(name_slot()));
  if (name == nullptr) return std::nullopt;
  return std::string_view(name->name);
}

void set_current_thread_name(std::string_view name) {
  auto* copy = static_cast<ThreadName*>(TlsGetValue(name_slot()));
  if (copy == nullptr) {
    copy = new ThreadName;
    TlsSetValue(name_slot(), copy);
  }
  copy->name.assign(name);
  copy->length = std::min(name.size(), SIGNAL_NAME_CAPACITY);
  std::memcpy(copy->bytes, name.data(), copy->length);
  if (const auto describe = set_thread_description()) (void)describe(GetCurrentThread(), widen(name).c_str());
}

std::uint64_t current_thread_id() { return GetCurrentThreadId(); }

bool is_main_thread() { return GetCurrentThreadId() == g_main_thread_id; }

}  // namespace testrun::platform
