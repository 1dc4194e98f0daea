#include "testrun/text/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace testrun::text {
namespace {

constexpr char32_t max_code_point = 0x10FFFF;

// A run of general category packs its first code point (21 bits) above the category
// (5 bits), so that the packed values sort by code point and one binary search finds the run.
constexpr unsigned CATEGORY_BITS = 5;
static_assert(static_cast<unsigned>(GeneralCategory::Unassigned) < (1u << CATEGORY_BITS));

consteval std::uint32_t run(char32_t first, GeneralCategory category) {
  return static_cast<std::uint32_t>(first) << CATEGORY_BITS | static_cast<std::uint32_t>(category);
}

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// A range of simple mappings packs first code point (21 bits), count (10 bits) and stride
// less one (1 bit) into `key`, again sorting by code point.
constexpr unsigned COUNT_BITS = 10;
constexpr unsigned FIRST_SHIFT = COUNT_BITS + 1;

struct SimpleMapping {
  std::uint32_t key;
  std::int32_t delta;

  constexpr char32_t first() const { return key >> FIRST_SHIFT; }
  constexpr char32_t count() const { return key >> 1 & ((1u << COUNT_BITS) - 1); }
  constexpr char32_t stride() const { return (key & 1) + 1; }
};

consteval SimpleMapping mapping(char32_t first, unsigned count, unsigned stride, std::int32_t delta) {
  if (count == 0 || count >= (1u << COUNT_BITS) || (stride != 1 && stride != 2)) {
    throw "mapping range does not fit its packed form";
  }
  return {static_cast<std::uint32_t>(first) << FIRST_SHIFT | count << 1 | (stride - 1), delta};
}

struct SpecialMapping {
  char32_t code_point;
  std::array<char32_t, CaseMapping::capacity> mapping;
};

#include "unicode_tables.inc"

}  // namespace

std::string_view unicode_version() noexcept { return unicode_version_string; }

bool is_white_space(char32_t c) noexcept {
  if (c < 0x100) return (latin1_white_space[c >> 6] >> (c & 63) & 1) != 0;
  const auto after = std::upper_bound(white_space.begin(), white_space.end(), c,
                                      [](char32_t value, const CodePointRange& range) { return value < range.first; });
  return after != white_space.begin() && c <= std::prev(after)->last;
}

GeneralCategory general_category(char32_t c) noexcept {
  if (c < 0x100) return latin1_category[c];
  if (c > max_code_point) return GeneralCategory::Unassigned;
  // The last run starting at or before c; the first run starts at U+0000.
  const auto after = std::upper_bound(category_runs.begin(), category_runs.end(),
                                      static_cast<std::uint32_t>(c) << CATEGORY_BITS | ((1u << CATEGORY_BITS) - 1));
  return static_cast<GeneralCategory>(*std::prev(after) & ((1u << CATEGORY_BITS) - 1));
}

CaseMapping to_upper_full(char32_t c) noexcept {
  // ASCII has only the one-to-one Latin letter pairs.
  if (c < 0x80) return {{c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c}, 1};

  const auto special =
      std::lower_bound(special_upper.begin(), special_upper.end(), c,
                       [](const SpecialMapping& entry, char32_t value) { return entry.code_point < value; });
  if (special != special_upper.end() && special->code_point == c) {
    const auto& m = special->mapping;
    return {m, m[2] != 0 ? 3u : m[1] != 0 ? 2u : 1u};
  }

  if (c <= max_code_point) {
    const auto after =
        std::upper_bound(simple_upper.begin(), simple_upper.end(), c,
                         [](char32_t value, const SimpleMapping& range) { return value < range.first(); });
    if (after != simple_upper.begin()) {
      const SimpleMapping& range = *std::prev(after);
      const char32_t offset = c - range.first();
      if (offset % range.stride() == 0 && offset / range.stride() < range.count()) {
        return {{static_cast<char32_t>(static_cast<std::int32_t>(c) + range.delta)}, 1};
      }
    }
  }
  return {{c}, 1};
}

}  // namespace testrun::text
