#include "testrun/platform/internal/descriptor_redirect.hpp"

// The other system headers build on what <windows.h> defines.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

#include "wide.hpp"

namespace testrun::platform {
namespace {

// The standard handles follow descriptors 1 and 2, since the platform writes through them.
void sync_standard_handle(int descriptor) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (descriptor == 1) SetStdHandle(STD_OUTPUT_HANDLE, handle);
  if (descriptor == 2) SetStdHandle(STD_ERROR_HANDLE, handle);
}

}  // namespace

DescriptorRedirect::DescriptorRedirect(int descriptor, const std::string& path) : descriptor_(descriptor) {
  std::fflush(nullptr);
  const int file = _wopen(widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (file < 0) return;
  saved_ = _dup(descriptor);
  _dup2(file, descriptor);
  _close(file);
  sync_standard_handle(descriptor);
}

DescriptorRedirect::~DescriptorRedirect() {
  std::fflush(nullptr);
  if (saved_ < 0) return;
  _dup2(saved_, descriptor_);
  _close(saved_);
  sync_standard_handle(descriptor_);
}

}  // namespace testrun::platform
