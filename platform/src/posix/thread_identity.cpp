#include "testrun/platform/thread_identity.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "thread_names.hpp"

namespace testrun::platform {
namespace {

constexpr std::size_t SIGNAL_NAME_CAPACITY = 256;
// The kernel keeps this many bytes of a name, and a terminating zero.
constexpr std::size_t KERNEL_NAME_CAPACITY = 15;

// The name as given: its first bytes in t_signal_name, which the stack-overflow handler
// reads, and the whole of it on the heap only when it does not fit there, so naming a
// thread costs no allocation. The heap copy is a plain pointer, released by
// forget_current_thread_name: exit() destroys the calling thread's thread_local objects
// before the exit handlers that name the thread run, and a thread's end destroys them
// before the process's end when it was the last thread.
thread_local std::string* t_long_name = nullptr;
thread_local char t_signal_name[SIGNAL_NAME_CAPACITY];
thread_local std::size_t t_signal_name_len = 0;
thread_local bool t_named = false;

}  // namespace

const char* signal_safe_thread_name(std::size_t& length) {
  length = t_signal_name_len;
  return t_signal_name;
}

void forget_current_thread_name() {
  delete t_long_name;
  t_long_name = nullptr;
  t_signal_name_len = 0;
  t_named = false;
}

std::optional<std::string_view> current_thread_name() {
  if (!t_named) return std::nullopt;
  if (t_long_name != nullptr) return std::string_view(*t_long_name);
  return std::string_view(t_signal_name, t_signal_name_len);
}

void set_current_thread_name(std::string_view name) {
  if (name.size() <= SIGNAL_NAME_CAPACITY) {
    delete t_long_name;
    t_long_name = nullptr;
  } else if (t_long_name == nullptr) {
    t_long_name = new std::string(name);
  } else {
    t_long_name->assign(name);
  }
  t_signal_name_len = std::min(name.size(), SIGNAL_NAME_CAPACITY);
  std::memcpy(t_signal_name, name.data(), t_signal_name_len);
  t_named = true;
  // The tests of one suite share their start ("suite::"), so a name the kernel cannot hold
  // whole keeps its end, which tells them apart in debuggers and process viewers. The cut
  // moves forward to a character boundary, so tools show valid UTF-8.
  std::size_t start = name.size() > KERNEL_NAME_CAPACITY ? name.size() - KERNEL_NAME_CAPACITY : 0;
  while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) ++start;
  char kernel_name[KERNEL_NAME_CAPACITY + 1];
  std::memcpy(kernel_name, name.data() + start, name.size() - start);
  kernel_name[name.size() - start] = '\0';
  pthread_setname_np(pthread_self(), kernel_name);
}

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(syscall(SYS_gettid)); }

bool is_main_thread() { return syscall(SYS_gettid) == getpid(); }

}  // namespace testrun::platform
