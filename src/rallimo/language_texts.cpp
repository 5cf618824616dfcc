/*
 * Looks up message texts in one language pack shared by the whole process. Both public functions
 * take the pack's lock and then call load_locked, which returns at once when the pack is open, so
 * language_text needs no earlier call to load_language_texts.
 */
#include "rallimo/language_texts.h"

#include <mutex>

#include "platform/dynamic_library.h"
#include "platform/language_pack.h"

namespace Ostrel::Tennis {
namespace {

const std::string kLanguageLibrary = sd::platform::shared_library_file_name("Parlora");

struct LanguagePack {
  std::mutex lock;
  sd::platform::LanguagePack pack;  // guarded by lock
};

LanguagePack& pack() {
  // Kept for the life of the process, like the loaded library itself.
  static LanguagePack* const instance = new LanguagePack;
  return *instance;
}

void load_locked(LanguagePack& p) {
  if (p.pack.is_open()) return;
  const std::string here = sd::platform::DynamicLibrary::directory_of(reinterpret_cast<const void*>(&load_language_texts));
  // Directory and file name are joined as they are, so directory_of has to supply the trailing
  // separator.
  if (!here.empty() && p.pack.open(here + kLanguageLibrary)) return;
  p.pack.open(kLanguageLibrary);
}

}  // namespace

void load_language_texts() {
  LanguagePack& p = pack();
  std::lock_guard guard(p.lock);
  load_locked(p);
}

void language_text(unsigned id, char (&buffer)[kLanguageTextSize]) {
  LanguagePack& p = pack();
  std::lock_guard guard(p.lock);
  load_locked(p);
  p.pack.load_string(id, buffer, static_cast<int>(kLanguageTextSize));
}

}  // namespace Ostrel::Tennis
