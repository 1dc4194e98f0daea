/*
 * Converts text between UTF-8 and Windows wide strings by way of a char16_t string; the range
 * copies go by length and change no code unit.
 */
#include "wide.hpp"

#include "testrun/text/utf16.hpp"

namespace testrun::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 code units");

std::wstring widen(std::string_view utf8) {
  const std::u16string utf16 = text::utf16_from_utf8(utf8);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string narrow(std::wstring_view wide) {
  const std::u16string utf16(wide.begin(), wide.end());
  return text::utf8_from_utf16(utf16);
}

}  // namespace testrun::platform
