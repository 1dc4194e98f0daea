#pragma once
// The Windows interfaces take UTF-16; our texts are UTF-8.
#include <string>
#include <string_view>

namespace testrun::platform {

// UTF-16 of a UTF-8 text, as the wide-character interfaces take it.
std::wstring widen(std::string_view utf8);

// UTF-8 of a wide text; unpaired surrogates stay recognisably invalid (see text/utf16.hpp).
std::string narrow(std::wstring_view wide);

}  // namespace testrun::platform
