#include "rallimo/language_texts.h"

#include <mutex>

#include "platform/dynamic_library.h"
#include "sportdevice/callconv.h"

namespace Ostrel::Tennis {
namespace {

using LoadStringFunction = int(SPORTDEVICE_CALL*)(unsigned id, char* buffer, int size);

const std::string kLanguageLibrary = sd::platform::shared_library_file_name("Parlora");

struct LanguagePack {
  std::mutex lock;
  sd::platform::DynamicLibrary library;  // guarded by lock
  LoadStringFunction load_string = nullptr;  // guarded by lock
};

LanguagePack& pack() {
  // Kept for the life of the process, like the loaded library itself.
  static LanguagePack* const instance = new LanguagePack;
  return *instance;
}

void load_locked(LanguagePack& p) {
  if (p.load_string != nullptr) return;
  const std::string here = sd::platform::DynamicLibrary::directory_of(reinterpret_cast<const void*>(&load_language_texts));
  bool opened = !here.empty() && p.library.open(here + kLanguageLibrary);
  if (!opened) opened = p.library.open(kLanguageLibrary);
  if (!opened) return;
  p.load_string = reinterpret_cast<LoadStringFunction>(p.library.symbol("ParloraLoadString"));
  if (p.load_string == nullptr) p.library.close();
}

}  // namespace

void load_language_texts() {
  LanguagePack& p = pack();
  std::lock_guard guard(p.lock);
  load_locked(p);
}

void language_text(unsigned id, char (&buffer)[kLanguageTextSize]) {
  buffer[0] = '\0';
  LanguagePack& p = pack();
  std::lock_guard guard(p.lock);
  load_locked(p);
  if (p.load_string == nullptr) return;
  const int n = p.load_string(id, buffer, static_cast<int>(kLanguageTextSize));
  if (n <= 0) {
    buffer[0] = '\0';
    return;
  }
  buffer[kLanguageTextSize - 1] = '\0';
}

}  // namespace Ostrel::Tennis
