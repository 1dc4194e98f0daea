#pragma once
// Bytes that grow by appending and never move once large: a small buffer on the heap, then
// a reservation of address space committed as it fills, so a large buffer is never copied
// to grow and holds no more memory than the bytes it has.
#include <cstddef>
#include <string>
#include <string_view>

namespace testrun::platform {

class ByteBuffer {
public:
  ByteBuffer() = default;
  // Holding a copy of bytes (for records built by hand).
  ByteBuffer(std::string_view bytes);  // NOLINT(google-explicit-constructor): records take text
  ByteBuffer(const std::string& bytes) : ByteBuffer(std::string_view(bytes)) {}  // NOLINT
  ByteBuffer(const char* bytes) : ByteBuffer(std::string_view(bytes)) {}         // NOLINT
  ByteBuffer(const ByteBuffer& other) : ByteBuffer(other.view()) {}
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(const ByteBuffer& other);
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ~ByteBuffer();

  // Appends all of bytes, or nothing when memory or address space runs out (false).
  [[nodiscard]] bool append(std::string_view bytes) noexcept;

  std::string_view view() const noexcept { return {data(), size_}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: read as text
  const char* data() const noexcept { return region_ != nullptr ? region_ : small_.data(); }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  friend bool operator==(const ByteBuffer& a, std::string_view b) noexcept { return a.view() == b; }

private:
  bool move_to_region(std::size_t needed) noexcept;
  void release() noexcept;

  std::string small_;
  char* region_ = nullptr;
  std::size_t reserved_ = 0;
  std::size_t committed_ = 0;
  std::size_t size_ = 0;
};

}  // namespace testrun::platform
