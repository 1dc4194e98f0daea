#include "testrun/platform/memory.hpp"

#include <windows.h>

namespace testrun::platform {

// Large pages need a privilege that an ordinary process lacks; the advice has no
// counterpart here.
void advise_huge_pages(void*, std::size_t) noexcept {}

void* reserve_address_space(std::size_t bytes) noexcept {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

bool commit_address_space(void* reservation, std::size_t bytes) noexcept {
  return VirtualAlloc(reservation, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void release_address_space(void* reservation, std::size_t) noexcept { (void)VirtualFree(reservation, 0, MEM_RELEASE); }

}  // namespace testrun::platform
