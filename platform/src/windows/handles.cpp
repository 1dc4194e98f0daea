#include "handles.hpp"

#include <io.h>

namespace platform {

HANDLE handle_of(int descriptor) {
  if (descriptor < 0) return INVALID_HANDLE_VALUE;
  // _get_osfhandle reports a bad descriptor through the invalid-parameter handler; asking
  // the system for the standard handles directly avoids it for the common case.
  if (descriptor == 1) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (descriptor == 2) return GetStdHandle(STD_ERROR_HANDLE);
  return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

}  // namespace platform
