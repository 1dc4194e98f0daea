#pragma once
// What the JUnit documents call a test, and the short message they give a failure: texts
// derived from a result, apart from the sink that writes them.
#include <cstddef>
#include <string>
#include <string_view>

#include "testrun/model/test_case.hpp"

namespace testrun::reports {

// Class name and name of a test in the document.
struct JunitNames {
  std::string class_name;
  std::string name;
};

// By category: Unit splits the name at every "::" (class name all parts but the last,
// "root" when there is one part); Integration is "integration" with the whole name;
// Documentation splits at " - " into class name and name, white space trimmed (a name
// that does not split into exactly two parts is treated like Unspecified); Unspecified is
// "unknown" with the whole name.
JunitNames junit_names(const model::TestCase& test);

// The longest message attribute of a failure in the Ci form, in bytes; the failure's text
// always holds all of it.
inline constexpr std::size_t JUNIT_MESSAGE_LIMIT = 1024;

// The message attribute of a failure in the Ci form: the first line of the text that is not
// empty, cut at a character boundary after JUNIT_MESSAGE_LIMIT bytes and then ended by "...".
std::string junit_failure_message(std::string_view text);

}  // namespace testrun::reports
