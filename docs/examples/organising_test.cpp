// Fixtures, table and typed tests, suites and skipping, as the guide's page on organising
// tests shows them.
#include <testrun/testrun.hpp>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Accepts an optional leading minus and decimal digits only; a plus sign, a space or a trailing
// letter gives nothing. The sign is applied last: "-12" builds 1, then 12, then returns -12. The
// number must fit in an int.
std::optional<int> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  bool negative = text.front() == '-';
  for (char c : text.substr(negative ? 1 : 0)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      // The emptiness test keeps leading and repeated spaces from producing empty words.
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  // No space follows the last word, so it is added here.
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

struct Document {
  std::string text = "the quick brown fox";
  // Members initialise in declaration order, so text must stay above words.
  std::vector<std::string> words = split_words(text);
};

TESTRUN_TEST_F(Document, counts_its_words) { CHECK_EQ(words.size(), 4u); }

TESTRUN_TEST_F(Document, starts_with_the) {
  words.erase(words.begin());  // changes this test's own Document only
  CHECK_EQ(words.front(), "quick");
}

struct Number {
  std::string_view text;
  std::optional<int> value;
};

TESTRUN_TEST_TABLE(parses, const Number& row,
                   {{{"7", 7}}, {{"-12", -12}, "negative"}, {{"", std::nullopt}, "empty"}, {{"1x", std::nullopt}}}) {
  CHECK_EQ(parse_number(row.text), row.value);
}

// Adding 0 promotes std::int8_t to int, so the comparison is between numbers, not characters.
TESTRUN_TEST_TYPED(holds_a_digit, T, std::int8_t, int, long long) { CHECK_EQ(static_cast<T>(9) + 0, 9); }

TESTRUN_SUITE(words) {
  TESTRUN_TEST(splits_at_spaces) { CHECK_EQ(split_words("a b").size(), 2u); }
  TESTRUN_TEST(skips_double_spaces) { CHECK_EQ(split_words("a  b").size(), 2u); }
}

// Reuses the test name splits_at_spaces from the suite above; the suite tells the two apart.
TESTRUN_SUITE(numbers) {
  TESTRUN_TEST(splits_at_spaces) { CHECK_EQ(split_words("1 2 3").size(), 3u); }
}

TESTRUN_TEST(reads_the_sample_file) {
  if (std::getenv("SAMPLES_DIR") == nullptr) testrun::skip("SAMPLES_DIR is not set");
  CHECK(!split_words("sample").empty());
}
