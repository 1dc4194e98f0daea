#pragma once
// The error value of every operation that reads or writes: I/O errors travel up as values.
#include <optional>
#include <string>
#include <system_error>

namespace testrun::platform {

// An I/O failure: the system error, and for failures that have no OS code (invalid data
// met while writing, for example) a message of their own.
struct IoError {
  std::error_code code;
  std::string message;

  // Diagnostic form naming the kind, the OS code and the message, for example
  // `Os { code: 28, kind: StorageFull, message: "No space left on device" }`.
  std::string describe() const;

  // True when the reader of a pipe went away before the write (BrokenPipe).
  bool is_broken_pipe() const;
};

// An invalid-data error carrying its own text.
IoError invalid_data(std::string message);

// The status of an operation that writes: ok(), or the error (as an optional holds it, so
// that `if (auto error = write(...)) return error;` passes it on). A type of its own rather
// than an alias so that no caller can drop an error unnoticed.
struct [[nodiscard]] IoStatus : std::optional<IoError> {
  using std::optional<IoError>::optional;
  IoStatus(std::optional<IoError> status) : std::optional<IoError>(std::move(status)) {}
  bool ok() const { return !has_value(); }
};

}  // namespace testrun::platform
