/*
 * Derives the short strings of a JUnit element from a test's name and its failure text.
 * junit_names picks the splitting rule by the test's category, and junit_failure_message cuts a
 * text down to its first line with content. Neither keeps state.
 */
#include "testrun/reports/internal/junit_texts.hpp"

#include <vector>

#include "testrun/text/unicode.hpp"
#include "testrun/text/utf8.hpp"

namespace testrun::reports {
namespace {

std::string trim_white_space(std::string_view bytes) {
  const std::string text = text::lossy_utf8(bytes);
  // begin at the end and end at zero mean that no visible character was seen yet, so text of only
  // white space yields an empty string. For " ab " the loop leaves begin at 1 and end at 3.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    if (!text::is_white_space(text::next_scalar(text, i))) {
      if (begin == text.size()) begin = start;
      end = i;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string();
}

// Splits at every non-overlapping occurrence of the separator, scanning left to right.
std::vector<std::string_view> split_all(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) break;
    parts.push_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  parts.push_back(text.substr(pos));
  return parts;
}

}  // namespace

std::string junit_failure_message(std::string_view text) {
  std::string_view line;
  // Skips empty lines, including those that hold only a carriage return: "\r\n\nboom" gives
  // "boom". When no line has content, line ends up empty and so does the result.
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) break;
    pos = end + 1;
  }
  if (line.size() <= JUNIT_MESSAGE_LIMIT) return std::string(line);
  // The line is longer than the limit here, so line[cut] exists. The dots come on top, so the
  // result can exceed the limit by three bytes.
  std::size_t cut = JUNIT_MESSAGE_LIMIT;
  // Back to the start of the character the limit falls in.
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + "...";
}

JunitNames junit_names(const model::TestCase& test) {
  switch (test.category) {
    case model::TestCategory::Unit: {
      const auto parts = split_all(test.name, "::");
      if (parts.size() == 1) return {"root", test.name};
      const std::string_view last = parts.back();
      // Everything before the last separator is the other parts joined again with "::".
      const std::size_t prefix = test.name.size() - last.size() - 2;
      return {test.name.substr(0, prefix), std::string(last)};
    }
    case model::TestCategory::Integration:
      return {"integration", test.name};
    case model::TestCategory::Documentation: {
      const auto parts = split_all(test.name, " - ");
      // Exactly two parts are required. "a - b - c" has three, so it falls through to "unknown"
      // with its whole name.
      if (parts.size() == 2) return {trim_white_space(parts[0]), trim_white_space(parts[1])};
      break;
    }
    case model::TestCategory::Unspecified:
      break;
  }
  return {"unknown", test.name};
}

}  // namespace testrun::reports
