/*
 * Collects the names that a 64-bit ELF file defines for dynamic linking. It reads the whole file
 * into memory, walks the section headers to the dynamic symbol table and takes each name from the
 * linked string table. An unreadable file or another format gives an empty set.
 */
#include "platform/test/elf_symbols.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace sd::testing {

std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  Elf64_Ehdr eh{};
  if (file.size() < sizeof eh) return names;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  // Every read is checked against the file's size: a broken file gives fewer names, not a crash.
  const auto section = [&](std::size_t i) {
    // Stays zeroed when the header lies beyond the file; type 0 is not SHT_DYNSYM, so the loop
    // skips it.
    Elf64_Shdr sh{};
    const std::size_t at = eh.e_shoff + i * eh.e_shentsize;
    if (at + sizeof sh <= file.size()) std::memcpy(&sh, file.data() + at, sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strings = section(sh.sh_link);
    for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym{};
      if (sh.sh_offset + off + sizeof sym > file.size()) break;
      std::memcpy(&sym, file.data() + sh.sh_offset + off, sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      // Undefined symbols are imports, and local ones are not offered to other modules.
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) || sym.st_name == 0) continue;
      const std::size_t at = strings.sh_offset + sym.st_name;
      if (at >= file.size()) continue;
      // strnlen stops at the end of the file if the terminator is missing.
      names.insert(std::string(file.data() + at, strnlen(file.data() + at, file.size() - at)));
    }
  }
  return names;
}

}  // namespace sd::testing
