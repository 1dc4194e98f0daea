/*
 * Runs children with fork or forkpty and gathers what they write. For run_child the parent
 * prepares the argument arrays and pipes first, then the child rearranges its descriptors and
 * calls execve while the parent closes the child's ends, pumps data through poll and reaps the
 * child with wait4. One deadline, measured from before the pipes are opened, governs both the
 * pumping and the reaping. Descriptors are set to -1 once closed, and the loops and clean-up paths
 * rely on that mark. run_in_copy follows a simpler path, with blocking reads and no deadline.
 */
#include "testrun/platform/internal/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "os_error.hpp"
#include "testrun/platform/environment.hpp"

namespace testrun::platform {
namespace {

// Both ends close on exec, so no other child inherits them.
bool open_pipe(int (&ends)[2]) { return ::pipe2(ends, O_CLOEXEC) == 0; }

void close_descriptor(int& descriptor) {
  // Negative means not open, so closing the same variable twice does nothing the second time.
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

// Reads what is there; false once the other side has gone (end of file, or EIO from a
// pseudo-terminal whose terminal side every process has closed).
bool read_into(int descriptor, std::string& into) {
  char buffer[65536];
  const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // An interrupted read, or one with nothing ready, does not mean the other side has gone.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// The pointers refer into the strings, so texts must outlive the result and stay unchanged. The
// null entry at the end is what execve stops at.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline for poll: -1 without one, 0 once it has passed.
int poll_timeout(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  // The cap keeps the value within an int. With 90,000 ms left this gives 60,000; pump then wakes,
  // sees that the deadline has not passed and polls again for the rest.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 60'000));
}

// Moves input into the child while collecting its output, so neither side can fill a
// pipe and wait for the other. False when the deadline passed first.
bool pump(int input, std::string_view pending, int out, int err, ChildResult& result,
          const std::optional<Clock::time_point>& deadline) {
  // Room reported by poll may be less than what is pending, and a blocking write would then stall
  // while the child waits for its output to be read.
  if (input >= 0) ::fcntl(input, F_SETFL, O_NONBLOCK);
  // Closing the input is how the child learns that it has ended, so empty input is closed at once.
  if (pending.empty()) close_descriptor(input);
  while (input >= 0 || out >= 0 || err >= 0) {
    // poll skips negative descriptors, so a stream that is closed or was never opened needs no
    // special case.
    pollfd fds[3] = {{input, POLLOUT, 0}, {out, POLLIN, 0}, {err, POLLIN, 0}};
    const int ready = ::poll(fds, 3, poll_timeout(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0 && deadline && Clock::now() >= *deadline) {
      for (int* end : {&input, &out, &err}) close_descriptor(*end);
      return false;
    }
    // POLLERR means the child closed its input; the write then fails with EPIPE and this end is
    // closed, while output is still collected.
    if (input >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(input, pending.data(), pending.size());
      if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
      if ((n < 0 && errno != EINTR && errno != EAGAIN) || pending.empty()) close_descriptor(input);
    }
    // A hang-up can arrive with data still buffered, so the end is closed only once read_into
    // finds nothing more.
    if (out >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !read_into(out, result.out)) {
      close_descriptor(out);
    }
    if (err >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !read_into(err, result.err)) {
      close_descriptor(err);
    }
  }
  return true;
}

// A child that returns 3 gets exit_code 3 and no signal; one killed at the timeout gets signal
// SIGKILL, no exit_code, and aborted stays false. Linux reports ru_maxrss in KiB, so it needs no
// conversion.
void record_status(int status, const rusage& usage, ChildResult& result) {
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
  result.user_time = std::chrono::seconds(usage.ru_utime.tv_sec) + std::chrono::microseconds(usage.ru_utime.tv_usec);
  result.system_time = std::chrono::seconds(usage.ru_stime.tv_sec) + std::chrono::microseconds(usage.ru_stime.tv_usec);
  result.peak_rss_kib = static_cast<std::uint64_t>(usage.ru_maxrss);
}

// A writer into a closed pipe must get EPIPE, not die: only the child's own code decides.
class IgnoreBrokenPipes {
public:
  // The disposition belongs to the whole process, so other threads ignore SIGPIPE as well while
  // this object lives.
  IgnoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoreBrokenPipes() { ::sigaction(SIGPIPE, &previous_, nullptr); }

private:
  struct sigaction previous_ {};
};

}  // namespace

Expected<ChildResult, IoError> run_child(const ChildRequest& request) {
  // All strings and arrays are built before the fork, because allocating in the child could
  // deadlock on a heap lock that another thread held.
  std::vector<std::string> argv_texts{request.program};
  argv_texts.insert(argv_texts.end(), request.arguments.begin(), request.arguments.end());
  std::vector<std::string> env_texts;
  for (const auto& [name, value] : request.environment) env_texts.push_back(name + "=" + value);
  std::vector<char*> argv = pointers(argv_texts);
  std::vector<char*> envp = pointers(env_texts);

  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  const bool terminal = request.output == ChildOutput::Terminal;
  const bool inherit = request.output == ChildOutput::Inherit;
  const auto start = std::chrono::steady_clock::now();
  const bool output_pipe = request.output == ChildOutput::Pipe || request.output == ChildOutput::BrokenPipe;
  const bool error_pipe = !terminal && !inherit && request.error_path.empty();
  if ((!inherit && !open_pipe(in)) || (output_pipe && !open_pipe(out)) || (error_pipe && !open_pipe(err))) {
    // Taken before the closes, which may overwrite errno.
    IoError error = last_os_error();
    for (int* end : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) close_descriptor(*end);
    return Unexpected<IoError>(std::move(error));
  }
  // The reader goes before the child exists, so that even its first write finds it gone.
  if (request.output == ChildOutput::BrokenPipe) close_descriptor(out[0]);
  int controller = -1;
  // forkpty makes the new terminal the child's input, output and error; the dup2 below then puts
  // the input pipe in place of the terminal's input.
  const pid_t pid = terminal ? ::forkpty(&controller, nullptr, nullptr, nullptr) : ::fork();
  if (pid < 0) {
    IoError error = last_os_error();
    for (int* end : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]}) close_descriptor(*end);
    return Unexpected<IoError>(std::move(error));
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    ::signal(SIGPIPE, SIG_DFL);
    if (!inherit) ::dup2(in[0], STDIN_FILENO);
    switch (request.output) {
      case ChildOutput::Pipe:
      case ChildOutput::BrokenPipe:
        ::dup2(out[1], STDOUT_FILENO);
        break;
      case ChildOutput::File: {
        const int file = ::open(request.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The caller sees this as exit code 127 in the result, as it does when execve fails.
        if (file < 0) ::_exit(127);
        ::dup2(file, STDOUT_FILENO);
        break;
      }
      case ChildOutput::Terminal:
        break;
      case ChildOutput::Closed:
        ::close(STDOUT_FILENO);
        break;
      case ChildOutput::Inherit:
        break;
    }
    if (!request.error_path.empty()) {
      const int file = ::open(request.error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file < 0) ::_exit(127);
      ::dup2(file, STDERR_FILENO);
    } else if (error_pipe) {
      ::dup2(err[1], STDERR_FILENO);
    }
    ::close_range(3, ~0U, 0);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // While the parent held the write ends of output and error, its reads would never reach end of
  // file.
  close_descriptor(in[0]);
  close_descriptor(out[1]);
  close_descriptor(err[1]);

  ChildResult result;
  std::optional<Clock::time_point> deadline;
  if (request.timeout) deadline = start + *request.timeout;
  bool finished = true;
  {
    const IgnoreBrokenPipes ignore;
    finished = pump(in[1], request.input, terminal ? controller : out[0], err[0], result, deadline);
  }
  int status = 0;
  rusage usage{};
  // A child may close its outputs and still run: the deadline covers the wait as well.
  while (finished && deadline) {
    const pid_t reaped = ::wait4(pid, &status, WNOHANG, &usage);
    if (reaped == pid) {
      result.wall_time = Clock::now() - start;
      record_status(status, usage, result);
      return result;
    }
    // Any other failure leaves the loop for the blocking wait below.
    if (reaped < 0 && errno != EINTR) break;
    if (Clock::now() >= *deadline)
      finished = false;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!finished) {
    ::kill(pid, SIGKILL);
    result.timed_out = true;
  }
  // Reached without a timeout, after the kill, or when the polling wait failed.
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.wall_time = Clock::now() - start;
  record_status(status, usage, result);
  return result;
}

std::string run_in_copy(const std::function<void()>& body, bool on_terminal) {
  int ends[2] = {-1, -1};
  int controller = -1;
  pid_t pid = -1;
  if (on_terminal) {
    pid = ::forkpty(&controller, nullptr, nullptr, nullptr);
  } else if (open_pipe(ends)) {
    pid = ::fork();
  }
  // Covers a pipe that could not be opened as well as a failed fork.
  if (pid < 0) return {};
  if (pid == 0) {
    if (!on_terminal) ::dup2(ends[1], STDOUT_FILENO);
    body();
    // _exit does not flush the C streams, so text that body left in their buffers would be lost.
    std::fflush(nullptr);
    ::_exit(0);
  }
  close_descriptor(ends[1]);
  const int reader = on_terminal ? controller : ends[0];
  std::string out;
  // Read to the end before waiting: a copy blocked on a full pipe would never exit.
  while (read_into(reader, out)) {
  }
  ::close(reader);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return out;
}

std::optional<std::string> find_program(std::string_view name) {
  const std::optional<std::string> path = env_var("PATH");
  if (!path) return std::nullopt;
  std::string_view rest = *path;
  while (true) {
    const auto colon = rest.find(':');
    // With PATH "/a:/b" and the name "tool", this tries /a/tool, then /b/tool; the second search
    // finds no colon, so a miss there ends the loop.
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

std::string current_executable() {
  std::error_code error;
  // With the error argument a failed read gives an empty string instead of throwing.
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

}  // namespace testrun::platform
