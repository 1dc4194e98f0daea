#include "testrun/platform/arguments.hpp"

#include <fstream>
#include <iterator>

namespace testrun::platform {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

// glibc hands every .init_array entry the process's argc/argv/envp; linking this file in
// (through process_arguments) is enough to have them recorded before main.
void record_arguments(int argc, char** argv, char**) {
  g_argc = argc;
  g_argv = argv;
}

__attribute__((section(".init_array"), used)) void (*const g_record_arguments)(int, char**, char**) = record_arguments;

}  // namespace

std::vector<std::string> process_arguments() {
  std::vector<std::string> args;
  if (g_argv != nullptr) {
    for (int i = 0; i < g_argc && g_argv[i] != nullptr; ++i) args.emplace_back(g_argv[i]);
    return args;
  }
  // Other C libraries: the kernel's copy, NUL-separated.
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  std::string current;
  for (const char c : raw) {
    if (c == '\0') {
      args.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  return args;
}

}  // namespace testrun::platform
