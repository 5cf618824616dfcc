/*
 * Loads a shared library with dlopen and looks up symbols in the one handle it holds; opening
 * another library first releases the previous one.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace sd::platform {

bool DynamicLibrary::open(const std::string& file_name) {
  close();
  // RTLD_NOW resolves function references here, so a missing one fails the open and not a later
  // call.
  handle_ = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "cannot load library";
    return false;
  }
  error_.clear();
  return true;
}

void DynamicLibrary::close() {
  if (handle_ != nullptr) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

void* DynamicLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return dlsym(handle_, name);
}

std::string DynamicLibrary::directory_of(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  std::string path = info.dli_fname;
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The slash is kept: /opt/a/lib.so gives /opt/a/.
  return path.substr(0, slash + 1);
}

}  // namespace sd::platform
