// The English message texts, from english_texts.txt (the one source of the
// wording, also of the Windows resource library).
#include <cstring>

#include "parlora.h"

namespace {

struct Text {
  unsigned id;
  const char* text;
};

constexpr Text kTexts[] = {
#include "english_texts.inc"
};

}  // namespace

extern "C" SPORTDEVICE_EXPORT int SPORTDEVICE_CALL ParloraLoadString(unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return 0;
  buffer[0] = '\0';
  for (const Text& t : kTexts) {
    if (t.id != id) continue;
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t length = std::strlen(t.text);
    const std::size_t n = length < room ? length : room;
    std::memcpy(buffer, t.text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  return 0;
}
