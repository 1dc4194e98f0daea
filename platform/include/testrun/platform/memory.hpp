#pragma once
#include <cstddef>

namespace testrun::platform {

// Asks the kernel to back the whole 2 MiB pages inside [data, data + bytes) with huge
// pages when they are first touched. Worth it for large buffers about to be written front
// to back: one fault then maps 2 MiB instead of 4 KiB. Advice only; nothing changes when
// the system cannot take it or the pages are already in use.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

// Address space for a buffer that grows in place: reserved, not usable and costing no
// memory until committed. nullptr when the system refuses (an address-space limit, say).
void* reserve_address_space(std::size_t bytes) noexcept;

// Makes the first `bytes` of a reservation readable and writable. Pages still take memory
// only when first touched. False when the system refuses; what was usable stays so.
[[nodiscard]] bool commit_address_space(void* reservation, std::size_t bytes) noexcept;

// Gives back a whole reservation of `bytes` (the size it was reserved with).
void release_address_space(void* reservation, std::size_t bytes) noexcept;

}  // namespace testrun::platform
