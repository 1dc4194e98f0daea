#pragma once
// Names of the standard capabilities by position, as compiled description files store them.
#include <cstddef>
#include <span>
#include <string_view>

namespace testrun::terminal {

// Short name standing in the string table for capabilities keyed by their long name.
inline constexpr std::string_view PLACEHOLDER_NAME = "_";

// The 44 boolean capabilities, "bw" .. "OTxr".
std::span<const std::string_view> boolean_names();
// The 39 numeric capabilities, "cols" .. "OTkn".
std::span<const std::string_view> number_names();
// The 414 string capabilities' short names, "cbt" .. "box1"; PLACEHOLDER_NAME where the
// long name is the key.
std::span<const std::string_view> string_names();
// The 414 string capabilities' long names, "back_tab" .. "box_chars_1".
std::span<const std::string_view> string_long_names();

// The key a string capability at this position is stored under: its short name, or its
// long name where the short name is the placeholder; empty past the table.
std::string_view string_capability_key(std::size_t index);

}  // namespace testrun::terminal
