// The language pack of the tennis decoder: a library of message texts by
// number, loaded by file name.
//
// Linux: a shared library exporting ParloraLoadString. Windows: a resource
// library whose string table holds the texts, loaded as data (none of its
// code runs) and read with LoadStringA.
#pragma once

#include <string>

namespace sd::platform {

class LanguagePack {
 public:
  LanguagePack();
  ~LanguagePack();
  LanguagePack(const LanguagePack&) = delete;
  LanguagePack& operator=(const LanguagePack&) = delete;

  // Loads the pack file `file_name` (a name with a folder from there, a bare
  // name through the standard search); false when it is missing or is no pack.
  bool open(const std::string& file_name);
  bool is_open() const { return handle_ != nullptr; }

  // The text with number `id` in `buffer`: at most size - 1 characters, always
  // terminated (size >= 1). Returns the characters copied; 0 (empty) when
  // there is no such text or no pack.
  int load_string(unsigned id, char* buffer, int size) const;

 private:
  void close();
  void* handle_ = nullptr;
  void* load_string_ = nullptr;  // the pack's lookup function, where the pack has one
};

}  // namespace sd::platform
