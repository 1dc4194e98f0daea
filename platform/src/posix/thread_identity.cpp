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

// A plain pointer, released by forget_current_thread_name: exit() destroys the calling
// thread's thread_local objects before the exit handlers that name the thread run, and a
// thread's end destroys them before the process's end when it was the last thread.
thread_local std::string* t_name = nullptr;
thread_local char t_signal_name[SIGNAL_NAME_CAPACITY];
thread_local std::size_t t_signal_name_len = 0;

}  // namespace

const char* signal_safe_thread_name(std::size_t& length) {
  length = t_signal_name_len;
  return t_signal_name;
}

void forget_current_thread_name() {
  delete t_name;
  t_name = nullptr;
  t_signal_name_len = 0;
}

std::optional<std::string_view> current_thread_name() {
  if (t_name == nullptr) return std::nullopt;
  return std::string_view(*t_name);
}

void set_current_thread_name(std::string_view name) {
  if (t_name == nullptr) {
    t_name = new std::string(name);
  } else {
    t_name->assign(name);
  }
  t_signal_name_len = std::min(name.size(), SIGNAL_NAME_CAPACITY);
  std::memcpy(t_signal_name, name.data(), t_signal_name_len);
  // The kernel keeps 15 bytes; cut on a character boundary so tools show valid UTF-8.
  std::size_t cut = std::min<std::size_t>(name.size(), 15);
  while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  const std::string kernel_name(name.substr(0, cut));
  pthread_setname_np(pthread_self(), kernel_name.c_str());
}

std::uint64_t current_thread_id() { return static_cast<std::uint64_t>(syscall(SYS_gettid)); }

bool is_main_thread() { return syscall(SYS_gettid) == getpid(); }

}  // namespace testrun::platform
