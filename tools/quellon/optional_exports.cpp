#include "optional_exports.h"

#include <dlfcn.h>

namespace quellon_tool {

void* find_export(const char* name) {
  // The tool links libquellon, so its exports are in the global scope; the
  // library's ErrorText locates the right object if several are loaded.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ErrorText), &info) != 0 && info.dli_fname != nullptr) {
    if (void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD)) {
      void* symbol = dlsym(self, name);
      dlclose(self);
      return symbol;
    }
  }
  return dlsym(RTLD_DEFAULT, name);
}

}  // namespace quellon_tool
