// Any capability string with any parameters expands to bytes or an error.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "testrun/terminal/internal/expand.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first bytes choose up to nine parameters, the rest is the capability.
  std::int32_t params[9] = {};
  std::size_t count = 0;
  if (size > 0) {
    count = data[0] % 10;
    ++data;
    --size;
  }
  for (std::size_t i = 0; i < count && size >= 4; ++i) {
    std::memcpy(&params[i], data, 4);
    data += 4;
    size -= 4;
  }
  const std::string_view capability(reinterpret_cast<const char*>(data), size);
  (void)testrun::terminal::expand_capability(capability, std::span<const std::int32_t>(params, count));
  return 0;
}
