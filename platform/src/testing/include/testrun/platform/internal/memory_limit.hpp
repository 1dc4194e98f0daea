#pragma once
// A limit on the calling process's memory, for the tests of what a run does when a test
// body exhausts it.
#include <cstddef>

namespace testrun::platform {

// Lets the process's address space grow by at most `bytes` beyond what it uses now, for
// the rest of its life. False when the system has no such limit or refuses it, and under a
// sanitizer, whose runtime cannot live under one.
bool limit_address_space_growth(std::size_t bytes);

}  // namespace testrun::platform
