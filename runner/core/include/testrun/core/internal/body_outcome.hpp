#pragma once
// How a test body ended: normally, by a skip, or by a panic value, whatever the body threw.
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "testrun/model/test_case.hpp"

namespace testrun::core {

// How a body ended when it did not finish normally: a panic value that is a text (a
// checks::panic, or a failure text the body returned) or some other value (a C++ exception
// of another type, named by type_name).
struct PanicPayload {
  std::optional<std::string> text;
  std::string type_name;
  // What a report of the failure shows: the panic's message and position.
  model::PanicNote note = {};
};
struct Finished {};
// The body called checks::skip.
struct SkippedBody {
  std::optional<std::string> reason;
};
using BodyOutcome = std::variant<Finished, PanicPayload, SkippedBody>;

// Runs `body` for `test` and sorts the way it ended. A C++ exception other than a panic is
// reported through the panic hook, as it never was before. A thread exit goes on unwinding.
BodyOutcome run_body(const model::TestCase& test, const std::function<void()>& body);

// Runs a plain test; a failure text it returns becomes a panic value holding it, without a
// report.
BodyOutcome run_plain_body(const model::TestCase& test, const model::PlainTest& plain);

}  // namespace testrun::core
