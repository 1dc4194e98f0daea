/*
 * Captures the calling thread's stack as addresses with function names. capture_backtrace collects
 * raw addresses into a fixed array, then a helper thread passes each one to function_name. That
 * finds the loaded object holding the address, searches the object's symbol table and falls back
 * to dladdr. Tables are read from disk on first need and stay in g_tables, shared by concurrent
 * captures under g_tables_mutex.
 */
#include "testrun/platform/backtrace.hpp"
#include "testrun/platform/type_names.hpp"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>
#include <unwind.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace testrun::platform {
namespace {

// Function symbols of one object file, sorted by address (relative to its load bias).
struct SymbolTable {
  struct Entry {
    std::uintptr_t start;
    std::uintptr_t end;
    std::string name;
  };
  std::vector<Entry> entries;

  // Needs entries sorted by start. The last entry starting at or before the address is the only
  // candidate: with functions at 0x100-0x120 and 0x200-0x240, address 0x130 picks the first and is
  // then rejected as past its end.
  const Entry* find(std::uintptr_t address) const {
    auto it = std::upper_bound(entries.begin(), entries.end(), address,
                               [](std::uintptr_t a, const Entry& e) { return a < e.start; });
    if (it == entries.begin()) return nullptr;
    --it;
    return address < it->end ? &*it : nullptr;
  }
};

// pread may deliver less than asked, so the loop continues from where it stopped. End of file
// counts as failure, so after false the buffer may be partly filled.
bool read_exact(int fd, void* into, std::size_t size, off_t offset) {
  auto* bytes = static_cast<char*>(into);
  while (size > 0) {
    const ssize_t n = pread(fd, bytes, size, offset);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// Reads .symtab (or .dynsym when stripped) of a 64-bit ELF file. Static functions are only
// in .symtab, which dladdr cannot see, hence our own reader.
SymbolTable load_symbols(const std::string& path) {
  SymbolTable table;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return table;
  Elf64_Ehdr header{};
  // The section headers are read straight into an array of Elf64_Shdr, so the class and the entry
  // size must match that struct exactly.
  if (!read_exact(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr)) {
    close(fd);
    return table;
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  if (sections.empty() ||
      !read_exact(fd, sections.data(), sections.size() * sizeof(Elf64_Shdr), static_cast<off_t>(header.e_shoff))) {
    close(fd);
    return table;
  }
  // Points into sections, which must not be resized from here on.
  const Elf64_Shdr* chosen = nullptr;
  for (const auto& section : sections) {
    if (section.sh_type == SHT_SYMTAB) chosen = &section;
  }
  if (chosen == nullptr) {
    for (const auto& section : sections) {
      if (section.sh_type == SHT_DYNSYM) chosen = &section;
    }
  }
  // For a symbol section, sh_link is the index of its string table, so it is checked before it is
  // used as an index.
  if (chosen == nullptr || chosen->sh_link >= sections.size() || chosen->sh_entsize != sizeof(Elf64_Sym)) {
    close(fd);
    return table;
  }
  const Elf64_Shdr& strings_section = sections[chosen->sh_link];
  std::vector<Elf64_Sym> symbols(chosen->sh_size / sizeof(Elf64_Sym));
  std::string strings(strings_section.sh_size, '\0');
  const bool ok =
      read_exact(fd, symbols.data(), symbols.size() * sizeof(Elf64_Sym), static_cast<off_t>(chosen->sh_offset)) &&
      read_exact(fd, strings.data(), strings.size(), static_cast<off_t>(strings_section.sh_offset));
  close(fd);
  if (!ok) return table;
  for (const auto& symbol : symbols) {
    // A zero value marks a function imported from another object, which has no code here.
    if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_name >= strings.size()) {
      continue;
    }
    // A symbol of size 0 gets one byte, so that its own start address still matches: value 0x500
    // covers 0x500 up to but not including 0x501.
    table.entries.push_back({symbol.st_value, symbol.st_value + std::max<Elf64_Xword>(symbol.st_size, 1),
                             std::string(strings.c_str() + symbol.st_name)});
  }
  std::sort(table.entries.begin(), table.entries.end(),
            [](const SymbolTable::Entry& a, const SymbolTable::Entry& b) { return a.start < b.start; });
  return table;
}

struct ObjectLookup {
  std::uintptr_t address = 0;
  std::uintptr_t bias = 0;
  std::string path;
  bool found = false;
};

// Callback for dl_iterate_phdr, where a nonzero return ends the iteration. The bias turns a
// runtime address into a file one: 0x7f0000001234 with bias 0x7f0000000000 is looked up as 0x1234.
int find_object(dl_phdr_info* info, std::size_t, void* raw) {
  auto* lookup = static_cast<ObjectLookup*>(raw);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
    if (lookup->address >= start && lookup->address < start + segment.p_memsz) {
      lookup->bias = info->dlpi_addr;
      // The main program is listed with an empty name, so its file is reached through /proc.
      lookup->path = (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') ? info->dlpi_name : "/proc/self/exe";
      lookup->found = true;
      return 1;
    }
  }
  return 0;
}

std::mutex g_tables_mutex;
std::map<std::string, std::unique_ptr<SymbolTable>> g_tables;

std::string function_name(std::uintptr_t address) {
  ObjectLookup lookup;
  lookup.address = address;
  dl_iterate_phdr(find_object, &lookup);
  if (lookup.found) {
    std::lock_guard<std::mutex> lock(g_tables_mutex);
    auto& table = g_tables[lookup.path];
    // An object that cannot be read leaves an empty table here, so it is not opened again for
    // every frame.
    if (!table) table = std::make_unique<SymbolTable>(load_symbols(lookup.path));
    if (const auto* entry = table->find(address - lookup.bias)) return demangle(entry->name.c_str());
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(address), &info) != 0 && info.dli_sname != nullptr) {
    return demangle(info.dli_sname);
  }
  return {};
}

constexpr std::size_t MAX_FRAMES = 256;

struct AddressTrace {
  std::uintptr_t* addresses;
  std::size_t count;
};

_Unwind_Reason_Code collect_address(_Unwind_Context* context, void* raw) {
  auto* trace = static_cast<AddressTrace*>(raw);
  // Frames beyond the array's capacity are dropped, which keeps the innermost ones.
  if (trace->count == MAX_FRAMES) return _URC_END_OF_STACK;
  const _Unwind_Ptr address = _Unwind_GetIP(context);
  if (address == 0) return _URC_END_OF_STACK;
  trace->addresses[trace->count++] = static_cast<std::uintptr_t>(address);
  return _URC_NO_REASON;
}

}  // namespace

std::vector<StackFrame> capture_backtrace(int skip) {
  // Only the walk runs on the calling thread, with the unwinder libstdc++ already uses:
  // glibc's backtrace loads libgcc_s on first use, and that alone needs more stack than the
  // smallest a test thread may have.
  std::uintptr_t addresses[MAX_FRAMES];
  AddressTrace trace{addresses, 0};
  _Unwind_Backtrace(collect_address, &trace);
  std::vector<StackFrame> frames;
  // Index 0 is capture_backtrace itself and is left out in any case; skip = 2 therefore starts at
  // index 3, and a negative skip counts as 0.
  for (std::size_t i = 1 + static_cast<std::size_t>(std::max(skip, 0)); i < trace.count; ++i) {
    frames.push_back({addresses[i], {}});
  }
  // Reading symbol tables and demangling take far more: they run on a thread of their own
  // with an ordinary stack. Without one, the frames stay unnamed.
  const auto name_frames = [&frames] {
    // Return addresses point after the call; look up the call instruction itself.
    for (StackFrame& frame : frames) frame.function = function_name(frame.address - 1);
  };
  try {
    // Joined at once, because the lambda writes to the local frames by reference.
    std::thread(name_frames).join();
  } catch (const std::system_error&) {
  }
  return frames;
}

}  // namespace testrun::platform
