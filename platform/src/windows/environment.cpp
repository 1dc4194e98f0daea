#include "testrun/platform/environment.hpp"

#include <windows.h>

#include <cwchar>

#include "testrun/text/utf8.hpp"
#include "wide.hpp"

namespace testrun::platform {

std::optional<std::string> env_var(const char* name) {
  const std::wstring wide_name = widen(name);
  SetLastError(ERROR_SUCCESS);
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) {
    // Zero is also the size of an empty value, which is set all the same.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  if (length >= needed) return std::nullopt;
  value.resize(length);
  std::string utf8 = narrow(value);
  // A value with an unpaired surrogate is not valid Unicode: it counts as unset.
  if (!text::is_valid_utf8(utf8)) return std::nullopt;
  return utf8;
}

void set_env_var(const std::string& name, const std::string& value) {
  // The system's block, which env_var reads and child processes inherit. (The C runtime's
  // copy cannot hold an empty value: setting one there would remove the variable.)
  SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
}

void unset_env_var(const std::string& name) { SetEnvironmentVariableW(widen(name).c_str(), nullptr); }

std::vector<std::pair<std::string, std::string>> env_vars() {
  std::vector<std::pair<std::string, std::string>> vars;
  LPWCH block = GetEnvironmentStringsW();
  if (block == nullptr) return vars;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    const std::string text = narrow(entry);
    // Entries such as "=C:=C:\\dir" name per-drive folders, not variables.
    const auto equals = text.find('=', 1);
    if (text.empty() || text.front() == '=' || equals == std::string::npos || !text::is_valid_utf8(text)) continue;
    vars.emplace_back(text.substr(0, equals), text.substr(equals + 1));
  }
  FreeEnvironmentStringsW(block);
  return vars;
}

}  // namespace testrun::platform
