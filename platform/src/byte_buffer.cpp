#include "testrun/platform/byte_buffer.hpp"

#include <cstring>
#include <new>
#include <utility>

#include "testrun/platform/memory.hpp"

namespace testrun::platform {
namespace {

// Up to this size a buffer lives on the heap: most tests print little or nothing, and a
// reservation costs system calls. Past it, the move to a reservation copies this much once.
constexpr std::size_t SMALL_LIMIT = std::size_t{64} << 10;
// What a large buffer reserves first; it halves the request until the system grants one
// that holds the bytes (under an address-space limit, say).
constexpr std::size_t LARGEST_RESERVATION = sizeof(void*) >= 8 ? std::size_t{64} << 30 : std::size_t{1} << 30;
// Commits grow by doubling, at least by this much, so a buffer that grows a byte at a time
// makes few system calls.
constexpr std::size_t COMMIT_STEP = std::size_t{1} << 20;

std::size_t round_up(std::size_t bytes, std::size_t step) { return (bytes + step - 1) / step * step; }

}  // namespace

ByteBuffer::ByteBuffer(std::string_view bytes) {
  if (!append(bytes)) throw std::bad_alloc();
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : small_(std::move(other.small_)),
      region_(std::exchange(other.region_, nullptr)),
      reserved_(std::exchange(other.reserved_, 0)),
      committed_(std::exchange(other.committed_, 0)),
      size_(std::exchange(other.size_, 0)) {
  other.small_.clear();
}

ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
  if (this != &other) *this = ByteBuffer(other);
  return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    release();
    small_ = std::move(other.small_);
    other.small_.clear();
    region_ = std::exchange(other.region_, nullptr);
    reserved_ = std::exchange(other.reserved_, 0);
    committed_ = std::exchange(other.committed_, 0);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() { release(); }

void ByteBuffer::release() noexcept {
  if (region_ != nullptr) release_address_space(region_, reserved_);
  region_ = nullptr;
  reserved_ = committed_ = size_ = 0;
  std::string().swap(small_);
}

bool ByteBuffer::append(std::string_view bytes) noexcept {
  if (bytes.empty()) return true;
  if (bytes.size() > LARGEST_RESERVATION - size_) return false;  // keeps the sums below from overflowing
  const std::size_t needed = size_ + bytes.size();
  if (region_ == nullptr && needed <= SMALL_LIMIT) {
    try {
      small_.append(bytes);
    } catch (...) {
      return false;
    }
    size_ = needed;
    return true;
  }
  if (region_ == nullptr && !move_to_region(needed)) return false;
  if (needed > reserved_) return false;
  if (needed > committed_) {
    std::size_t target = round_up(needed > 2 * committed_ ? needed : 2 * committed_, COMMIT_STEP);
    if (target > reserved_) target = reserved_;
    // Short of the doubled size, at least what this append needs.
    if (!commit_address_space(region_, target)) {
      target = round_up(needed, COMMIT_STEP) < reserved_ ? round_up(needed, COMMIT_STEP) : reserved_;
      if (!commit_address_space(region_, target)) return false;
    }
    advise_huge_pages(region_ + committed_, target - committed_);
    committed_ = target;
  }
  std::memcpy(region_ + size_, bytes.data(), bytes.size());
  size_ = needed;
  return true;
}

bool ByteBuffer::move_to_region(std::size_t needed) noexcept {
  std::size_t request = LARGEST_RESERVATION;
  void* base = nullptr;
  while (request >= needed) {
    base = reserve_address_space(request);
    if (base != nullptr) break;
    request /= 2;
  }
  if (base == nullptr) return false;
  region_ = static_cast<char*>(base);
  reserved_ = request;
  committed_ = 0;
  const std::size_t first = round_up(needed, COMMIT_STEP) < reserved_ ? round_up(needed, COMMIT_STEP) : reserved_;
  if (!commit_address_space(region_, first)) {
    release_address_space(region_, reserved_);
    region_ = nullptr;
    reserved_ = 0;
    return false;
  }
  committed_ = first;
  std::memcpy(region_, small_.data(), size_);
  std::string().swap(small_);
  return true;
}

}  // namespace testrun::platform
