#pragma once
// Points a descriptor (standard output, say) at a file for one scope, so a test can read
// what code that writes to the descriptor directly has written.
#include <string>

namespace testrun::platform {

class DescriptorRedirect {
public:
  // Flushes the C streams, then points `descriptor` at the file at path (created or truncated).
  DescriptorRedirect(int descriptor, const std::string& path);
  // Flushes the C streams and points the descriptor back where it pointed before.
  ~DescriptorRedirect();
  DescriptorRedirect(const DescriptorRedirect&) = delete;
  DescriptorRedirect& operator=(const DescriptorRedirect&) = delete;

private:
  int descriptor_;
  int saved_ = -1;
};

}  // namespace testrun::platform
