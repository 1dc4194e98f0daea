#include "testrun/platform/memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace testrun::platform {

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  if (bytes > UINTPTR_MAX - start) return;
  const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  const std::uintptr_t last = (start + bytes) & ~(huge_page - 1);
  if (first >= last) return;
  // Failure only means the advice is not taken; the buffer works the same either way.
  (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void* reserve_address_space(std::size_t bytes) noexcept {
  // Inaccessible and without swap reservation: the strict overcommit mode then charges
  // only what is committed.
  void* base = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return base == MAP_FAILED ? nullptr : base;
}

bool commit_address_space(void* reservation, std::size_t bytes) noexcept {
  return mprotect(reservation, bytes, PROT_READ | PROT_WRITE) == 0;
}

void release_address_space(void* reservation, std::size_t bytes) noexcept { (void)munmap(reservation, bytes); }

}  // namespace testrun::platform
