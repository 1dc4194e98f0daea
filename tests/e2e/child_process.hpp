#pragma once
// Runs an executable as a child process with controlled arguments and environment and
// collects what it wrote and how it ended. Header-only; shared by every e2e test.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace e2e {

struct ChildResult {
  std::string out;              // standard output (empty when it was redirected to a file)
  std::string err;              // standard error
  std::optional<int> exit_code; // set when the child exited
  std::optional<int> signal;    // set when a signal ended it

  bool exited_with(int code) const { return exit_code && *exit_code == code; }
};

struct ChildOptions {
  // Overrides applied on top of the parent's environment; nullopt unsets the variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Variables of the parent whose name starts with TESTRUN_ are dropped unless this is set,
  // so a developer's shell settings cannot change expected output.
  bool keep_testrun_env = false;
  // When set, standard output goes to this file (for example "/dev/full") instead of a pipe.
  std::optional<std::string> stdout_path;
  // Bytes written to the child's standard input (then closed); empty: /dev/null.
  std::string stdin_bytes;
};

namespace detail {

inline std::vector<std::string> child_environment(const ChildOptions& options) {
  std::vector<std::string> env;
  for (char** p = environ; p != nullptr && *p != nullptr; ++p) {
    std::string entry(*p);
    const std::string name = entry.substr(0, entry.find('='));
    if (!options.keep_testrun_env && name.rfind("TESTRUN_", 0) == 0) continue;
    bool overridden = false;
    for (const auto& [key, value] : options.env) overridden = overridden || key == name;
    if (!overridden) env.push_back(std::move(entry));
  }
  for (const auto& [key, value] : options.env) {
    if (value) env.push_back(key + "=" + *value);
  }
  return env;
}

inline void read_available(int fd, std::string& into, bool& open) {
  char buffer[65536];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    open = false;
  }
}

}  // namespace detail

// Runs exe with args (argv[0] is exe itself) and waits for it to end. Throws
// std::runtime_error only when the child cannot be started at all.
inline ChildResult run(const std::string& exe, const std::vector<std::string>& args,
                       const ChildOptions& options = {}) {
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  int in_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(in_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  std::vector<std::string> env = detail::child_environment(options);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_storage;
  argv_storage.push_back(exe);
  argv_storage.insert(argv_storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : argv_storage) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::dup2(in_pipe[0], STDIN_FILENO);
    if (options.stdout_path) {
      const int fd = ::open(options.stdout_path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) ::_exit(127);
      ::dup2(fd, STDOUT_FILENO);
    } else {
      ::dup2(out_pipe[1], STDOUT_FILENO);
    }
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::close(in_pipe[0]);
  // A child that ends early must not kill the parent with SIGPIPE.
  struct sigaction ignore_pipe {};
  ignore_pipe.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore_pipe, &previous);
  std::string_view pending_input = options.stdin_bytes;
  while (!pending_input.empty()) {
    const ssize_t n = ::write(in_pipe[1], pending_input.data(), pending_input.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending_input.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(in_pipe[1]);
  ::sigaction(SIGPIPE, &previous, nullptr);

  ChildResult result;
  bool out_open = true;
  bool err_open = true;
  while (out_open || err_open) {
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    if (!out_open) fds[0].fd = -1;
    if (!err_open) fds[1].fd = -1;
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (out_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      detail::read_available(out_pipe[0], result.out, out_open);
    }
    if (err_open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      detail::read_available(err_pipe[0], result.err, err_open);
    }
  }
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Replaces every match of pattern in text with replacement (for run times, thread ids).
inline std::string mask(const std::string& text, const std::string& pattern,
                        const std::string& replacement) {
  return std::regex_replace(text, std::regex(pattern), replacement);
}

// The usual masks: "finished in 0.01s" -> "finished in {T}s", "<0.004s>" -> "<{T}s>", and
// "(12345) panicked" / "(12345) has overflowed" -> "({ID}) ...".
inline std::string mask_times_and_ids(const std::string& text) {
  std::string masked = mask(text, R"(finished in [0-9]+\.[0-9]{2}s)", "finished in {T}s");
  masked = mask(masked, R"(<[0-9]+\.[0-9]{3}s>)", "<{T}s>");
  masked = mask(masked, R"(' \([0-9]+\) (panicked|has overflowed))", "' ({ID}) $1");
  return masked;
}

}  // namespace e2e
