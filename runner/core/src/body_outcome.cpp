#include "testrun/core/internal/body_outcome.hpp"

#include <exception>
#include <typeinfo>
#include <utility>

#include "testrun/checks/panic_hook.hpp"
#include "testrun/checks/position_text.hpp"
#include "testrun/checks/skip_signal.hpp"
#include "testrun/checks/test_body.hpp"
#include "testrun/platform/type_names.hpp"

namespace testrun::core {
namespace {

std::string location_text(const testrun::PanicLocation& where) {
  if (where.file == nullptr || *where.file == '\0') return {};
  return checks::position_text(where.file, where.line, where.column);
}

testrun::PanicLocation start_of(const model::TestCase& test) {
  return {test.source_path.c_str(), static_cast<std::uint32_t>(test.start_line),
          static_cast<std::uint32_t>(test.start_col)};
}

// A C++ exception other than Panic left the body: it was never reported as a panic, so
// report it now (into the capture when routed) to show why the test failed. Returns what
// was reported.
model::PanicNote report_foreign_exception(const model::TestCase& test, std::string_view type_name,
                                          std::string_view what) {
  std::string message = "test body threw an exception of type `" + std::string(type_name) + "`";
  if (!what.empty()) message += ": " + std::string(what);
  const checks::PanicInfo info{message, start_of(test), true};
  checks::run_panic_hook(info);
  return {std::move(message), location_text(info.location)};
}

}  // namespace

BodyOutcome run_body(const model::TestCase& test, const std::function<void()>& body) {
  try {
    checks::run_test_body(body);
    return Finished{};
  } catch (const checks::Skip& skip) {
    return SkippedBody{skip.reason};
  } catch (const testrun::Panic& panic_value) {
    checks::panic_caught();
    std::string message = checks::panic_text(panic_value);
    model::PanicNote note{message, location_text(panic_value.location())};
    return PanicPayload{std::move(message), "std::string", std::move(note)};
  } catch (const std::exception& error) {
    const std::string type_name = platform::demangle(typeid(error).name());
    model::PanicNote note = report_foreign_exception(test, type_name, error.what());
    // Its what() is the panic's text, so should_panic("text") matches it.
    return PanicPayload{std::string(error.what()), type_name, std::move(note)};
  } catch (...) {
    // The thread is ending (pthread_exit): the unwinding must go on, and the result is
    // sent on its way out (ResultDelivery).
    if (platform::current_exception_is_thread_exit()) throw;
    const std::string type_name = platform::current_exception_type_name();
    model::PanicNote note = report_foreign_exception(test, type_name, {});
    return PanicPayload{std::nullopt, type_name, std::move(note)};
  }
}

BodyOutcome run_plain_body(const model::TestCase& test, const model::PlainTest& plain) {
  std::optional<std::string> failure;
  BodyOutcome outcome = run_body(test, [&] {
    if (plain.run) failure = plain.run();
  });
  if (std::holds_alternative<Finished>(outcome) && failure) {
    model::PanicNote note{*failure, location_text(start_of(test))};
    return PanicPayload{std::move(*failure), "std::string", std::move(note)};
  }
  return outcome;
}

}  // namespace testrun::core
