#pragma once
// The text every panic writes: the header naming the thread and the position, the message,
// and a backtrace or the note that tells how to get one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "testrun/checks/panic_hook.hpp"

namespace testrun::checks {

// The standard hook: writes the panic report of the calling thread into its capture buffer
// when its output is routed, else to standard error, under the process-wide report lock.
void write_panic_report(const PanicInfo& info);

enum class BacktraceStyle : std::uint8_t { Off, Short, Full };

// The style a TESTRUN_BACKTRACE value selects: unset or "0" off, "full" full, anything else
// (the empty value included) short.
BacktraceStyle parse_backtrace_style(std::optional<std::string_view> value);

// The process-wide style, read from TESTRUN_BACKTRACE on first use and kept.
BacktraceStyle process_backtrace_style();

// The name panic reports give the calling thread: its own name, "main" on the main
// thread, "<unnamed>" otherwise.
std::string current_thread_display_name();

}  // namespace testrun::checks
