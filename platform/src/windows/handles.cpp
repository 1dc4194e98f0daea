#include "handles.hpp"

#include <io.h>

namespace testrun::platform {

HANDLE handle_of(int descriptor) {
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  // The C runtime's table, not GetStdHandle: a descriptor redirected with _dup2 (as test
  // harnesses do to capture standard error) must be followed by every writer alike.
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

}  // namespace testrun::platform
