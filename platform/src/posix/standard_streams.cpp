#include "testrun/platform/standard_streams.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "os_error.hpp"
#include "write_every_byte.hpp"
#include "write_fully.hpp"

namespace testrun::platform {
namespace {

// Duplicates of descriptors 1 and 2 taken at the start of the process (-1 until then): a
// test may close, reopen or redirect 1 and 2, the reports still reach the console.
std::atomic<int> g_held_output{-1};
std::atomic<int> g_held_error{-1};

// Waits until the descriptor takes bytes again: a reader may have made the pipe
// non-blocking, which is no reason to drop output.
// Does nothing, but unlike SIG_IGN it is reset to the default across exec, so the children
// of tests see a broken pipe as a plain program's children do; a write still fails with EPIPE.
void ignore_broken_pipe(int) {}

int hold(int descriptor) { return ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3); }

// The file a held descriptor stands for, which never changes: it is looked up once, and
// each test's end asks the system only about 1 and 2.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool known = false;
};
FileIdentity g_held_output_file;
FileIdentity g_held_error_file;

FileIdentity identity_of(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return {};
  return {status.st_dev, status.st_ino, true};
}

bool is_file(int descriptor, const FileIdentity& file) {
  const FileIdentity current = identity_of(descriptor);
  return file.known && current.known && current.device == file.device && current.inode == file.inode;
}

}  // namespace

IoStatus write_fully(int descriptor, std::string_view bytes) {
  if (write_every_byte(descriptor, bytes)) return std::nullopt;
  return last_os_error();
}

int console_descriptor(int descriptor) {
  const int held = descriptor == standard_output  ? g_held_output.load(std::memory_order_acquire)
                   : descriptor == standard_error ? g_held_error.load(std::memory_order_acquire)
                                                  : -1;
  return held >= 0 ? held : descriptor;
}

void prepare_standard_streams() {
  struct sigaction action {};
  action.sa_handler = ignore_broken_pipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGPIPE, &action, nullptr);
  if (g_held_output.load() < 0) {
    const int held = hold(standard_output);
    g_held_output_file = identity_of(held);
    g_held_output.store(held, std::memory_order_release);
  }
  if (g_held_error.load() < 0) {
    const int held = hold(standard_error);
    g_held_error_file = identity_of(held);
    g_held_error.store(held, std::memory_order_release);
  }
}

void restore_standard_descriptors() {
  for (const int descriptor : {standard_output, standard_error}) {
    const int held = console_descriptor(descriptor);
    const FileIdentity& file = descriptor == standard_output ? g_held_output_file : g_held_error_file;
    if (held != descriptor && !is_file(descriptor, file)) (void)::dup2(held, descriptor);
  }
}

bool is_terminal(int descriptor) { return ::isatty(console_descriptor(descriptor)) == 1; }

bool stdout_is_terminal() { return is_terminal(standard_output); }

}  // namespace testrun::platform
