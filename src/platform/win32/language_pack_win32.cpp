/*
 * Opens a module purely for its string resources and copies single strings out by number, holding
 * one module at a time.
 */
#include "platform/language_pack.h"

#include "platform/win32/windows_api.h"

namespace sd::platform {

LanguagePack::LanguagePack() = default;

LanguagePack::~LanguagePack() { close(); }

bool LanguagePack::open(const std::string& file_name) {
  close();
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // As data: the resources are read, nothing of the file runs.
  HMODULE module = LoadLibraryExA(file_name.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  SetErrorMode(old_mode);
  handle_ = module;
  return is_open();
}

void LanguagePack::close() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

// Once the arguments pass the first check, the buffer ends up terminated on every path: a closed
// pack or an unknown id gives an empty string and 0.
int LanguagePack::load_string(unsigned id, char* buffer, int size) const {
  if (buffer == nullptr || size < 1) return 0;
  buffer[0] = '\0';
  if (handle_ == nullptr) return 0;
  const int n = LoadStringA(static_cast<HMODULE>(handle_), id, buffer, size);
  if (n <= 0) {
    buffer[0] = '\0';
    return 0;
  }
  buffer[size - 1] = '\0';
  return n;
}

}  // namespace sd::platform
