// The library's dynamic symbol table holds exactly the names of the exports list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "rallimo_library.h"
#include "platform/test/elf_symbols.h"

namespace rallimo_test {
namespace {

// Takes one name from each line after dropping everything from '#' on and all white space. Lines
// left empty are skipped, and a repeated name counts once.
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

TEST(RallimoExports, DynamicSymbolsAreExactlyTheExportsList) {
  const std::set<std::string> listed = listed_exports();
  // The fixed count also catches a list that could not be opened, which would read as empty. It
  // must change whenever an export is added or removed.
  EXPECT_EQ(listed.size(), 31u);
  EXPECT_EQ(sd::testing::DefinedDynamicSymbols(RALLIMO_LIBRARY_PATH), listed);
  EXPECT_TRUE(missing_exports().empty());
}

}  // namespace
}  // namespace rallimo_test
