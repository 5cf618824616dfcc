// Test support: the names a shared library really exports (ELF platforms).
#pragma once

#include <set>
#include <string>

namespace sd::testing {

// Defined global and weak names of the dynamic symbol table of the 64-bit ELF
// file at `path` (empty when the file is not one).
std::set<std::string> DefinedDynamicSymbols(const std::string& path);

}  // namespace sd::testing
