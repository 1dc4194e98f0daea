/*
 * Captures the calling thread's stack and names each frame from the symbol table in the
 * executable's own file. The first capture parses that file into a sorted table of function
 * addresses, which later captures share. Each frame is then looked up by address and its name
 * demangled. Frames without a matching symbol keep their address and get an empty name.
 */
#include "testrun/platform/backtrace.hpp"
#include "testrun/platform/type_names.hpp"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>

namespace testrun::platform {
namespace {

// Function symbols of the executable, by address. The MinGW linker keeps the COFF symbol
// table in the image file (unless stripped); the system's symbol library reads only PDB
// files, which this toolchain does not write, so we read the table ourselves.
struct SymbolTable {
  // The start is an address in the running process, with the load base already added.
  struct Entry {
    std::uintptr_t start;
    std::string name;
  };
  std::vector<Entry> entries;
  std::uintptr_t image_end = 0;

  // Picks the last entry starting at or below the address; entries must be sorted. With starts
  // 0x1000 and 0x1400, address 0x1450 finds the second and 0x0FFF finds none.
  const Entry* find(std::uintptr_t address) const {
    auto it = std::upper_bound(entries.begin(), entries.end(), address,
                               [](std::uintptr_t a, const Entry& e) { return a < e.start; });
    if (it == entries.begin() || address >= image_end) return nullptr;
    return &*std::prev(it);
  }
};

template <class T>
bool read_at(const std::string& file, std::size_t offset, T& into) {
  // Subtracting after the first test avoids the overflow that offset + sizeof(T) could have.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&into, file.data() + offset, sizeof(T));
  return true;
}

std::string read_image_file(HMODULE module) {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
  // A length equal to the buffer size means the path was cut off.
  if (length == 0 || length >= std::size(path)) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An image that cannot be parsed gives a table with few or no entries rather than an error.
SymbolTable load_symbols() {
  SymbolTable table;
  const HMODULE module = GetModuleHandleW(nullptr);
  const std::string file = read_image_file(module);
  IMAGE_DOS_HEADER dos{};
  IMAGE_NT_HEADERS64 nt{};
  if (!read_at(file, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE ||
      !read_at(file, static_cast<std::size_t>(dos.e_lfanew), nt) || nt.Signature != IMAGE_NT_SIGNATURE) {
    return table;
  }
  const auto base = reinterpret_cast<std::uintptr_t>(module);
  table.image_end = base + nt.OptionalHeader.SizeOfImage;
  const std::size_t sections_at = static_cast<std::size_t>(dos.e_lfanew) +
                                  offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (!read_at(file, sections_at + i * sizeof(IMAGE_SECTION_HEADER), sections[i])) return table;
  }
  const std::size_t symbols_at = nt.FileHeader.PointerToSymbolTable;
  const std::size_t count = nt.FileHeader.NumberOfSymbols;
  // The string table follows directly after the symbol records.
  const std::size_t strings_at = symbols_at + count * IMAGE_SIZEOF_SYMBOL;
  if (symbols_at == 0 || strings_at > file.size()) return table;
  for (std::size_t i = 0; i < count; ++i) {
    IMAGE_SYMBOL symbol{};
    if (!read_at(file, symbols_at + i * IMAGE_SIZEOF_SYMBOL, symbol)) break;
    const bool function = (symbol.Type >> 4) == IMAGE_SYM_DTYPE_FUNCTION;
    // Section numbers count from one; zero and negative values mark symbols that lie in no
    // section.
    if (function && symbol.SectionNumber > 0 && static_cast<std::size_t>(symbol.SectionNumber) <= sections.size()) {
      std::string name;
      // A zero here means the name is too long for the record and sits in the string table at the
      // given offset. Short names fill up to eight bytes and may lack a terminator, hence strnlen.
      if (symbol.N.Name.Short == 0) {
        const std::size_t at = strings_at + symbol.N.Name.Long;
        if (at < file.size()) name = std::string(file.c_str() + at);
      } else {
        name.assign(reinterpret_cast<const char*>(symbol.N.ShortName),
                    strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8));
      }
      // Base 0x140000000, section address 0x1000 and value 0x50 give 0x140001050.
      const std::uintptr_t start =
          base + sections[static_cast<std::size_t>(symbol.SectionNumber) - 1].VirtualAddress + symbol.Value;
      table.entries.push_back({start, std::move(name)});
    }
    // Auxiliary records take up slots of the same size after their symbol and must not be read as
    // symbols.
    i += symbol.NumberOfAuxSymbols;
  }
  std::sort(table.entries.begin(), table.entries.end(),
            [](const SymbolTable::Entry& a, const SymbolTable::Entry& b) { return a.start < b.start; });
  return table;
}

// The static local is built once, even when several threads make the first call together.
const SymbolTable& symbols() {
  static const SymbolTable table = load_symbols();
  return table;
}

}  // namespace

std::vector<StackFrame> capture_backtrace(int skip) {
  void* addresses[128];
  // The extra one leaves out this function's own frame, and a negative skip counts as zero. At
  // most 128 frames are kept.
  const USHORT count = CaptureStackBackTrace(static_cast<DWORD>(1 + std::max(skip, 0)), 128, addresses, nullptr);
  std::vector<StackFrame> frames;
  const SymbolTable& table = symbols();
  for (USHORT i = 0; i < count; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(addresses[i]);
    // Return addresses point after the call; look up the call instruction itself.
    const auto* entry = table.find(address - 1);
    frames.push_back({address, entry != nullptr ? demangle(entry->name.c_str()) : std::string()});
  }
  return frames;
}

}  // namespace testrun::platform
