#include "testrun/platform/memory.hpp"

namespace testrun::platform {

// Large pages need a privilege that an ordinary process lacks; the advice has no
// counterpart here.
void advise_huge_pages(void*, std::size_t) noexcept {}

}  // namespace testrun::platform
