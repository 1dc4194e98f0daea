#pragma once
// The debug text of a value as a std::string, for your own debug_text overloads that show
// a type through its members, and for code outside checks:
//
//   std::string debug_text(const Point& p) {
//     return "Point(" + testrun::debug_text_of(p.x) + ", " + testrun::debug_text_of(p.y) + ")";
//   }
//
// The rules that pick a value's text are in debug_writer.hpp.
#include <string>

#include "testrun/detail/debug_writer.hpp"

namespace testrun {

// The debug text of the value that `value` refers to.
std::string text_of(detail::ValueRef value);

// Appends the debug text of the value that `value` refers to.
void append_text_of(std::string& out, detail::ValueRef value);

// The debug text of any value.
template <class T>
std::string debug_text_of(const T& value) {
  return text_of(detail::value_ref(value));
}

}  // namespace testrun
