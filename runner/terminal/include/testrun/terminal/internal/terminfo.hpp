#pragma once
// Terminal descriptions in the compiled terminfo format, and how one is found for the
// terminal named by TERM.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testrun/platform/expected.hpp"

namespace testrun::terminal {

struct TerminalDescription {
  std::vector<std::string> names;
  std::map<std::string, bool, std::less<>> booleans;
  std::map<std::string, std::uint32_t, std::less<>> numbers;
  std::map<std::string, std::string, std::less<>> strings;
};

// Decodes a compiled description (both the 16-bit and the 32-bit number format). Errors
// are the texts a reader reports for a malformed file; any bytes past the standard
// sections are ignored.
platform::Expected<TerminalDescription, std::string> parse_terminfo(std::string_view bytes);

// Reads and decodes the file at path; anything but a regular file fails without blocking.
platform::Expected<TerminalDescription, std::string> read_terminfo_file(const std::filesystem::path& path);

// What decides where descriptions are searched; the values of TERMINFO, TERMINFO_DIRS and
// the home directory.
struct TerminfoSearch {
  std::optional<std::string> terminfo;
  std::optional<std::string> terminfo_dirs;
  std::optional<std::filesystem::path> home;
};

// The search inputs from this process's environment.
TerminfoSearch terminfo_search_from_environment();

// The directories to search, in order (existing or not).
std::vector<std::filesystem::path> terminfo_search_dirs(const TerminfoSearch& search);

// The first existing file for the terminal name: dir/<first char>/<name>, then
// dir/<hex code of first char>/<name>, for each existing directory in order. Entries that
// are not regular files (FIFOs, devices, folders) are unusable and passed over. Fails with
// "terminfo file not found".
platform::Expected<std::filesystem::path, std::string> find_terminfo_file(
    std::string_view name, const std::vector<std::filesystem::path>& dirs);

// The description used for mintty when its own cannot be found: 8 colours, ANSI escapes.
TerminalDescription builtin_mintty_description();

// The description for this process's terminal: TERM's compiled description, else the
// built-in one when MSYSCON is "mintty.exe", else nothing. Errors only pick the fallback.
std::optional<TerminalDescription> obtain_terminal_description();

}  // namespace testrun::terminal
