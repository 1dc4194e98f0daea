#include "testrun/platform/internal/system_thread_name.hpp"

#include <windows.h>

#include "wide.hpp"

namespace testrun::platform {

using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);

std::optional<std::string> system_thread_name() {
  // Looked up at run time, as the runner looks up the call that sets it.
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto describe = kernel == nullptr ? nullptr
                                          : reinterpret_cast<GetThreadDescriptionFn>(reinterpret_cast<void*>(
                                                GetProcAddress(kernel, "GetThreadDescription")));
  PWSTR description = nullptr;
  if (describe == nullptr || FAILED(describe(GetCurrentThread(), &description))) return std::nullopt;
  std::string name = narrow(description);
  LocalFree(description);
  return name;
}

}  // namespace testrun::platform
