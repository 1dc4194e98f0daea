#pragma once
// UTF-16, the encoding of the Windows system interfaces, to and from our UTF-8 texts.
#include <string>
#include <string_view>

namespace testrun::text {

// UTF-8 of UTF-16 text. An unpaired surrogate is kept as its own three-byte sequence
// (the generalised form of UTF-8), which is_valid_utf8 rejects and lossy_utf8 shows as
// U+FFFD: text that is not valid Unicode stays recognisable as such instead of being
// repaired unnoticed.
std::string utf8_from_utf16(std::u16string_view utf16);

// UTF-16 of UTF-8 text. The three-byte form of a surrogate (what utf8_from_utf16 makes of
// an unpaired one) becomes that surrogate again, so the two round-trip any UTF-16; other
// ill-formed sequences become U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);

}  // namespace testrun::text
