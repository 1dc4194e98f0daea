// Runs one command and reports what it cost: wall time from fork to reap, user and system
// CPU time, and peak resident set size. A separate small launcher, because a child forked
// from the comparison script would inherit the script's peak RSS (the kernel keeps the
// high-water mark across exec) and hide the small programs' footprint.
//
// usage: measure_child COMMAND [ARGS...]
// The command inherits standard input, output and error; the figures go to descriptor 3 as
// "wall_ns user_ns system_ns maxrss_kib exit_status\n".
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace {

long long nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; }
long long nanoseconds(const timeval& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_usec * 1000LL; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: measure_child COMMAND [ARGS...]\n", stderr);
    return 2;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    close(3);
    execv(argv[1], argv + 1);
    std::perror("exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const int exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (FILE* report = fdopen(3, "w")) {
    std::fprintf(report, "%lld %lld %lld %ld %d\n", nanoseconds(end) - nanoseconds(start), nanoseconds(usage.ru_utime),
                 nanoseconds(usage.ru_stime), usage.ru_maxrss, exit_status);
    std::fclose(report);
  }
  return 0;
}
