#pragma once
#include <cstddef>

namespace testrun::platform {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with huge
// pages when they are first touched. Worth it for large buffers about to be written front
// to back: one fault then maps 2 MiB instead of 4 KiB. Advice only; nothing changes when
// the system cannot take it or the pages are already in use.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

}  // namespace testrun::platform
