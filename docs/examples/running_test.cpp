// The cases the guide's pages on running and CI run: a few quick ones, one that prints,
// one that fails, one that is ignored.
#include <testrun/testrun.hpp>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace

TESTRUN_TEST(split_on_commas) { CHECK_EQ(split("a,b,c", ',').size(), 3u); }

TESTRUN_TEST(split_keeps_empty_fields) { CHECK_EQ(split("a,,c", ',')[1], ""); }

TESTRUN_TEST(split_prints_its_input) {
  std::cout << "splitting \"x;y\"\n";
  std::printf("expecting %d parts\n", 2);
  CHECK_EQ(split("x;y", ';').size(), 3u);
}

TESTRUN_TEST(split_a_huge_file, testrun::ignore("needs the 2 GiB sample")) { CHECK(false); }
