/*
 * Loads a DLL, finds its symbols and tells which folder a loaded module lies in. An object holds
 * at most one module: open() drops the previous one first, and on failure leaves the object closed
 * with the reason in error_. Pointers from symbol() are valid only while the module stays loaded.
 */
#include "platform/dynamic_library.h"

#include "platform/win32/windows_api.h"

namespace sd::platform {

namespace {

std::string system_error_text(DWORD code) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof text, nullptr);
  std::string s = n > 0 ? std::string(text, n) : "error " + std::to_string(code);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

bool DynamicLibrary::open(const std::string& file_name) {
  close();
  // A name with a folder is loaded from there, with its own dependencies
  // looked up beside it; a bare name goes through the standard search.
  const bool has_folder = file_name.find_first_of("/\\") != std::string::npos;
  const UINT old_mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExA(file_name.c_str(), nullptr, has_folder ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  // Read before SetErrorMode, since a later system call may replace the thread's last error.
  const DWORD error = GetLastError();
  SetErrorMode(old_mode);
  if (module == nullptr) {
    error_ = file_name + ": " + system_error_text(error);
    return false;
  }
  handle_ = module;
  error_.clear();
  return true;
}

void DynamicLibrary::close() {
  if (handle_ != nullptr) {
    FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
  }
}

void* DynamicLibrary::symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

std::string DynamicLibrary::directory_of(const void* address) {
  HMODULE module = nullptr;
  // The module's reference count is left unchanged, so there is no matching FreeLibrary.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &module))
    return {};
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it counts as a failure.
  if (n == 0 || n >= MAX_PATH) return {};
  std::string s(path, n);
  const auto slash = s.find_last_of("/\\");
  if (slash == std::string::npos) return {};
  // Keeps the separator, so a file name can be appended directly: "C:\app\x.dll" gives "C:\app\".
  return s.substr(0, slash + 1);
}

}  // namespace sd::platform
