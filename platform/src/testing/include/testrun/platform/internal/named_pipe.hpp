#pragma once
// A named pipe, for the terminal-detection tests: terminals of MSYS and Cygwin reach their
// programs through pipes known by their names. Windows only; elsewhere pipes are not named
// this way.
#include <string>

namespace testrun::platform {

class NamedPipe {
public:
  // Creates the pipe \\.\pipe\<name> and connects a client end to it; see is_open.
  explicit NamedPipe(const std::string& name);
  ~NamedPipe();
  NamedPipe(const NamedPipe&) = delete;
  NamedPipe& operator=(const NamedPipe&) = delete;

  bool is_open() const { return server_ >= 0 && client_ >= 0; }
  // The client end, which a program started by such a terminal has as standard output.
  int client_descriptor() const { return client_; }

private:
  int server_ = -1;
  int client_ = -1;
};

}  // namespace testrun::platform
