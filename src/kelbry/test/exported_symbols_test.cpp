// The library's dynamic symbol table holds exactly the names of the exports
// list, and the header compiles as C.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "kelbry_library.h"
#include "platform/test/elf_symbols.h"

extern "C" int kelbry_header_is_c(void);

namespace kelbry_test {
namespace {

std::set<std::string> listed_exports() {
  std::ifstream in(KELBRY_EXPORTS_FILE);
  std::set<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    line.erase(std::remove_if(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c) != 0; }),
               line.end());
    if (!line.empty()) names.insert(line);
  }
  return names;
}

TEST(KelbryExports, DynamicSymbolsAreExactlyTheExportsList) {
  const std::set<std::string> listed = listed_exports();
  EXPECT_EQ(listed.size(), 34u);
  EXPECT_EQ(sd::testing::DefinedDynamicSymbols(KELBRY_LIBRARY_PATH), listed);
  EXPECT_TRUE(missing_exports().empty());
}

TEST(KelbryExports, HeaderCompilesAsC) { EXPECT_EQ(kelbry_header_is_c(), 1); }

}  // namespace
}  // namespace kelbry_test
