#include "testrun/platform/process_exit.hpp"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "testrun/platform/fatal_ends.hpp"

// GCC's coverage runtime defines it when the executable is built with coverage: it writes
// the coverage data, which the exit handlers that TerminateProcess skips would have written.
// MinGW leaves a weak reference without a definition unresolved, so a weak definition that
// does nothing stands in otherwise.
extern "C" __attribute__((weak)) void __gcov_exit() {}

namespace testrun::platform {

// MinGW links no leak checker.
bool leak_check_linked() { return false; }

void flush_and_exit(int status) {
  std::cout.flush();
  std::fflush(nullptr);
  __gcov_exit();
  // Ends every thread at once: ExitProcess would run the runtime's and the libraries'
  // detach code while workers may still hold their locks.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

void abort_process() {
  // Nothing intervenes once fail-fast starts: the files a fatal end leaves come first.
  run_fatal_end_hook("abort");
  // The fail-fast mechanism (what __fastfail compiles to): status 0xC0000409, and no handler
  // in the process can intervene. It needs no stack, so it also serves a thread whose stack
  // has overflowed.
  constexpr unsigned fatal_app_exit = 7;
  __asm__ volatile("int $0x29" : : "c"(fatal_app_exit) : "memory");
  TerminateProcess(GetCurrentProcess(), 0xC0000409U);
  ExitProcess(0xC0000409U);
}

bool on_quick_exit(void (*handler)()) {
#ifdef _UCRT
  return at_quick_exit(handler) == 0;
#else
  static_cast<void>(handler);  // msvcrt has no quick_exit
  return false;
#endif
}

// Windows copies no running process.
bool on_forked_child(void (*)()) { return false; }

}  // namespace testrun::platform
