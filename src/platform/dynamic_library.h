// Loading a shared library by file name and looking up its entry points.
#pragma once

#include <string>

namespace sd::platform {

// File name of the shared library called `stem` on this platform:
// "lib<stem>.so" on Linux, "<stem>.dll" on Windows.
inline std::string shared_library_file_name(const std::string& stem) {
#if defined(_WIN32)
  return stem + ".dll";
#else
  return "lib" + stem + ".so";
#endif
}

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary() { close(); }
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads `file_name` through the normal library search path (a name with a
  // slash is taken as a path). Closes what was loaded before. False when it
  // cannot be loaded; error() then says why.
  bool open(const std::string& file_name);
  void close();
  bool is_open() const { return handle_ != nullptr; }

  // Address of the exported symbol `name`, or null.
  void* symbol(const char* name) const;

  const std::string& error() const { return error_; }

  // Directory that holds the shared object containing `address` (with a
  // trailing slash), or empty when unknown.
  static std::string directory_of(const void* address);

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace sd::platform
