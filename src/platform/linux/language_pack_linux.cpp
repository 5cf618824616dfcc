/*
 * Loads a shared library that serves texts by number, and keeps it loaded only if it exports the
 * lookup function.
 */
#include "platform/language_pack.h"

#include <dlfcn.h>

namespace sd::platform {

namespace {

using LoadStringFunction = int (*)(unsigned id, char* buffer, int size);

}  // namespace

LanguagePack::LanguagePack() = default;

LanguagePack::~LanguagePack() { close(); }

bool LanguagePack::open(const std::string& file_name) {
  close();
  handle_ = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) return false;
  load_string_ = dlsym(handle_, "ParloraLoadString");
  if (load_string_ == nullptr) close();
  return is_open();
}

void LanguagePack::close() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  // This pointer leads into the library, so it must go together with the handle.
  load_string_ = nullptr;
}

int LanguagePack::load_string(unsigned id, char* buffer, int size) const {
  if (buffer == nullptr || size < 1) return 0;
  // Set before the check for a loaded pack, so that the caller finds an empty string even without
  // one.
  buffer[0] = '\0';
  if (load_string_ == nullptr) return 0;
  const int n = reinterpret_cast<LoadStringFunction>(load_string_)(id, buffer, size);
  if (n <= 0) {
    buffer[0] = '\0';
    return 0;
  }
  buffer[size - 1] = '\0';  // a pack that forgot the terminator
  return n;
}

}  // namespace sd::platform
