#pragma once
// Standard output and error, and the descriptors the report writers use: whole writes,
// terminal detection, and the one console lock every writer of the two streams takes.
#include <string_view>

#include "testrun/platform/io_error.hpp"

namespace testrun::platform {

// Descriptors of the standard streams.
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Writes every byte to the descriptor, retrying short and interrupted writes and waiting
// for room when a reader made the pipe non-blocking. A reader that has gone away is a
// BrokenPipe error, never the end of the process. Writes to standard output and error hold
// the console lock and reach the console the process started with, wherever a test has
// pointed descriptors 1 and 2 since.
IoStatus write_all(int descriptor, std::string_view bytes);

// write_all to standard error, for a message that has nowhere else to go: an error is dropped.
inline void write_to_standard_error(std::string_view bytes) { (void)write_all(standard_error, bytes); }

// Like write_all under the console lock, but to the descriptor as it is now: what a test
// lets through to 1 or 2 goes where the test pointed them.
IoStatus write_descriptor(int descriptor, std::string_view bytes);

// Sets the standard streams up as the reports need them, at the start of the process before
// any thread: a write to a pipe whose reader has gone fails with a BrokenPipe error instead
// of ending the process (POSIX's SIGPIPE); a line feed is written as one byte (no CR LF
// translation) and a console shows UTF-8. Children of the process still get the default
// SIGPIPE. Holds duplicates of standard output and error for the reports.
void prepare_standard_streams();

// Points descriptors 1 and 2 back at the console the process started with when a test has
// closed or redirected them. Nothing before prepare_standard_streams.
void restore_standard_descriptors();

// Holds the process-wide console lock for its lifetime. Every write to standard output or
// error goes under it, so a thread that has to have the last word can stop all the others.
// It is recursive: a holder may write (and lock again) while it holds it.
class ConsoleLock {
public:
  ConsoleLock();
  ~ConsoleLock();
  ConsoleLock(const ConsoleLock&) = delete;
  ConsoleLock& operator=(const ConsoleLock&) = delete;
};

// Takes the console lock for the rest of the process: the calling thread keeps writing,
// every other thread that writes to standard output or error from now on waits forever.
void lock_console_forever();

// Whether the descriptor is a terminal (a console on Windows).
bool is_terminal(int descriptor);

// Whether standard output is a terminal.
bool stdout_is_terminal();

}  // namespace testrun::platform
