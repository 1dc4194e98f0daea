#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace testrun::text {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence (its maximal subpart) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The UTF-8 replacement character U+FFFD.
inline constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// Length of the longest well-formed prefix of bytes; `bad` is then the length of the
// ill-formed sequence (maximal subpart) that follows it, 0 at the end. Writers that show
// bytes as lossy_utf8 would can write the prefix as it is and U+FFFD for the rest in turn,
// without a converted copy.
std::size_t well_formed_prefix(std::string_view bytes, std::size_t& bad);

// Number of scalar values (characters) of well-formed text: every one has exactly one byte
// that is not a continuation byte.
std::size_t scalar_count(std::string_view well_formed);

// Byte length of the sequence a lead byte starts, for well-formed text only.
std::size_t utf8_sequence_length(char lead);

// Decodes the scalar value at `at` of well-formed text (lossy_utf8 output, for example) and
// moves `at` past it.
char32_t next_scalar(std::string_view well_formed, std::size_t& at);

// Appends the UTF-8 form of a Unicode scalar value (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t scalar);

}  // namespace testrun::text
