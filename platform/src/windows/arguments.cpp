#include "testrun/platform/arguments.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <shellapi.h>

#include "wide.hpp"

namespace testrun::platform {

std::vector<std::string> process_arguments() {
  // The wide command line is the process's own: the narrow argv of the C runtime has
  // already lost every character outside the code page.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (wide == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(narrow(wide[i]));
  LocalFree(static_cast<HLOCAL>(wide));
  return args;
}

}  // namespace testrun::platform
