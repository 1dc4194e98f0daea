#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace testrun::text {

// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed sequence (its maximal subpart) replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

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
