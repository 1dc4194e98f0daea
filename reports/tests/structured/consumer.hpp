#pragma once
// Runs a real consumer program (jq, xmllint) as a child process on bytes our sinks wrote,
// so the tests prove that other programs read our output, not just that it looks right.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace reports::testing {

struct ConsumerRun {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out;  // standard output and standard error together
};

// True when the program can be found on PATH.
inline bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs `command` through the shell with `input` on its standard input.
inline ConsumerRun run_consumer(const std::string& command, std::string_view input) {
  char path[] = "/tmp/structured_consumer_XXXXXX";
  const int fd = ::mkstemp(path);
  ConsumerRun run;
  if (fd < 0) return run;
  ::close(fd);
  {
    std::ofstream file(path, std::ios::binary);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const std::string full = command + " < " + path + " 2>&1";
  if (FILE* pipe = ::popen(full.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
    const int raw = ::pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  ::unlink(path);
  return run;
}

// Single-quotes a text for the shell.
inline std::string shell_quote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace reports::testing
