/*
 * Sends a descriptor to a freshly truncated file for the object's lifetime and puts the old target
 * back on destruction.
 */
#include "testrun/platform/internal/descriptor_redirect.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace testrun::platform {

DescriptorRedirect::DescriptorRedirect(int descriptor, const std::string& path) : descriptor_(descriptor) {
  // Text still buffered in stdio belongs to the old target, so it goes out before the switch.
  std::fflush(nullptr);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) return;
  saved_ = ::dup(descriptor);
  ::dup2(file, descriptor);
  ::close(file);
}

DescriptorRedirect::~DescriptorRedirect() {
  std::fflush(nullptr);
  if (saved_ < 0) return;
  ::dup2(saved_, descriptor_);
  ::close(saved_);
}

}  // namespace testrun::platform
