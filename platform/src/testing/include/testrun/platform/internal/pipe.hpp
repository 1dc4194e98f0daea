#pragma once
// An anonymous pipe whose write end a test hands to a writer and whose read end drains
// everything written so far.
#include <string>

namespace testrun::platform {

class Pipe {
public:
  // Opens the pipe; the read end does not block.
  Pipe();
  ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool is_open() const { return read_ >= 0 && write_ >= 0; }
  int write_descriptor() const { return write_; }
  // Closes the read end, so writes fail as they do when a reader has gone.
  void close_read_end();
  // Everything written and not yet drained.
  std::string drain();

private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace testrun::platform
