#include "testrun/platform/process_exit.hpp"

#include <pthread.h>

#include <cstdlib>
#include <iostream>

#include "stdio_flush.hpp"

// Defined only when the executable is built with coverage or with a sanitizer that detects
// leaks. _Exit skips the exit handlers through which they would write their data, so a
// failing run would leave no coverage and no leak report exactly when it matters. GCC's
// coverage runtime is a static archive that keeps __gcov_dump in a member of its own, which
// no weak reference pulls in; __gcov_exit sits beside what every instrumented file calls, so
// it is there whenever coverage is. Clang's runtime has __gcov_dump only.
extern "C" void __gcov_dump() __attribute__((weak));
extern "C" void __gcov_exit() __attribute__((weak));
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace testrun::platform {
namespace {

// In a copy made by fork the leak checker cannot stop the parent's threads, which the copy
// does not have, and would report their memory as leaked.
bool g_forked_copy = false;
const bool g_forks_known = pthread_atfork(nullptr, nullptr, [] { g_forked_copy = true; }) == 0;

}  // namespace

bool leak_check_linked() { return __lsan_do_recoverable_leak_check != nullptr; }

void flush_and_exit(int status) {
  std::cout.flush();
  flush_c_standard_streams();
  if (__gcov_dump != nullptr) {
    __gcov_dump();
  } else if (__gcov_exit != nullptr) {
    __gcov_exit();
  }
  // The recoverable check reports without ending the process, so the status stays ours.
  if (__lsan_do_recoverable_leak_check != nullptr && !g_forked_copy) (void)__lsan_do_recoverable_leak_check();
  std::_Exit(status);
}

void abort_process() { std::abort(); }

bool on_quick_exit(void (*handler)()) { return std::at_quick_exit(handler) == 0; }

bool on_forked_child(void (*handler)()) { return pthread_atfork(nullptr, nullptr, handler) == 0; }

}  // namespace testrun::platform
