// The library's dynamic symbol table holds exactly the names of the exports list.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "rallimo_library.h"

namespace rallimo_test {
namespace {

std::set<std::string> listed_exports() {
  std::ifstream in(RALLIMO_EXPORTS_FILE);
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c) != 0; }), line.end());
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// Defined global and weak symbols of the 64-bit ELF file's .dynsym.
std::set<std::string> defined_dynamic_symbols(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  const auto section = [&](std::size_t i) {
    Elf64_Shdr sh{};
    const std::size_t at = eh.e_shoff + i * eh.e_shentsize;
    if (at + sizeof sh <= file.size()) std::memcpy(&sh, file.data() + at, sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    const Elf64_Shdr strtab = section(sh.sh_link);
    for (std::size_t off = 0; off + sizeof(Elf64_Sym) <= sh.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      if (sh.sh_offset + off + sizeof sym > file.size()) break;
      std::memcpy(&sym, file.data() + sh.sh_offset + off, sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      if (sym.st_shndx == SHN_UNDEF || (bind != STB_GLOBAL && bind != STB_WEAK) || sym.st_name == 0) continue;
      const std::size_t name_at = strtab.sh_offset + sym.st_name;
      if (name_at >= file.size()) continue;
      names.insert(std::string(file.data() + name_at, strnlen(file.data() + name_at, file.size() - name_at)));
    }
  }
  return names;
}

TEST(RallimoExports, DynamicSymbolsAreExactlyTheExportsList) {
  const std::set<std::string> listed = listed_exports();
  EXPECT_EQ(listed.size(), 31u);
  EXPECT_EQ(defined_dynamic_symbols(RALLIMO_LIBRARY_PATH), listed);
  EXPECT_TRUE(missing_exports().empty());
}

}  // namespace
}  // namespace rallimo_test
