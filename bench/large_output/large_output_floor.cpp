// The floor for large_output: the same 128 MiB written once into fresh memory and once out.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

int main() {
  constexpr std::size_t LINES = 128 * 1024;
  const std::string line = std::string(1023, 'x') + "\n";
  const std::size_t size = LINES * line.size();
  const std::unique_ptr<char[]> bytes(new char[size]);
  for (std::size_t i = 0; i < LINES; ++i) std::memcpy(bytes.get() + i * line.size(), line.data(), line.size());
  return std::fwrite(bytes.get(), 1, size, stdout) == size ? 0 : 1;
}
