#include "platform/environment.hpp"

#include <windows.h>

#include <cstdlib>

#include "text/utf8.hpp"
#include "wide.hpp"

namespace platform {

std::optional<std::string> env_var(const char* name) {
  const std::wstring wide_name = widen(name);
  const DWORD needed = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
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
  // Both copies: the system's block, which child processes inherit, and the C runtime's.
  SetEnvironmentVariableW(widen(name).c_str(), widen(value).c_str());
  _wputenv_s(widen(name).c_str(), widen(value).c_str());
}

void unset_env_var(const std::string& name) {
  SetEnvironmentVariableW(widen(name).c_str(), nullptr);
  _wputenv_s(widen(name).c_str(), L"");
}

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

}  // namespace platform
