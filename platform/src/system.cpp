/*
 * Looks up processors, user directories and the thread id from the system, and ends the process
 * with or without flushing its output.
 */
#include "platform/system.hpp"

#include <pwd.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/console.hpp"
#include "platform/env.hpp"

namespace platform {

// Counts the processors the calling thread may run on, which an affinity mask can make fewer than
// those online. The online count is the fallback, and 0 means that neither is known.
unsigned processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 0U;
}

std::optional<std::filesystem::path> home_dir() {
  if (auto home = env_var("HOME"); home && !home->empty()) return std::filesystem::path(*home);
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr &&
                                                entry->pw_dir[0] != '\0') {
    return std::filesystem::path(entry->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> user_data_dir() {
  // Relative values are invalid by the XDG rules and are ignored.
  if (auto xdg = env_var("XDG_DATA_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/') {
    return std::filesystem::path(*xdg);
  }
  if (auto home = home_dir()) return *home / ".local" / "share";
  return std::nullopt;
}

bool stdout_is_terminal() { return is_terminal(STDOUT_FILENO); }

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(syscall(SYS_gettid)); }

void flush_and_exit(int status) {
  // _Exit runs no exit handlers and need not flush anything, so both buffers are emptied first;
  // std::cout goes before stdout because it may write into it.
  std::cout.flush();
  std::fflush(stdout);
  std::_Exit(status);
}

void abort_process() { std::abort(); }

}  // namespace platform
