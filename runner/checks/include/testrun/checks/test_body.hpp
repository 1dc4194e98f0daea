#pragma once
// How the runner runs a body so that its recorded failures end it, and how failed checks
// reach the panic machinery (see check_failures.hpp).
#include <functional>
#include <string>

#include "testrun/detail/check_failures.hpp"
#include "testrun/panic.hpp"

namespace testrun::checks {

using detail::OnFailure;
using detail::ScopedContext;

// Panics with message at where (Stop), or records the failure (Continue; a panic when the
// calling thread runs no test body).
void report_check_failure(OnFailure mode, std::string message, PanicLocation where);

// Runs a test body so that failures recorded on the calling thread end it with a panic once
// it returns. Nested calls keep their own records.
void run_test_body(const std::function<void()>& body);

// For panic(): the panic's message with the calling thread's context lines appended and its
// recorded failures in front. Only the panic machinery calls this.
std::string failure_report_for_panic(std::string message, PanicLocation where);

}  // namespace testrun::checks
