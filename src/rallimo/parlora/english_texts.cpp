// The English message texts. %d stands for a number, %s for a name, in the
// order librallimo passes them.
#include <cstring>

#include "parlora.h"

namespace {

struct Text {
  unsigned id;
  const char* text;
};

constexpr Text kTexts[] = {
    {40, "Match point"},
    {41, "%d match points"},
    {42, "Break point"},
    {43, "%d break points"},
    {44, "Fault, second serve"},
    {45, "Double fault %d by %s"},
    {46, "Ace %d by %s on the second serve"},
    {47, "Ace %d by %s"},
    {48, "Game, set and match %s"},
    {49, "Game, set and match %s"},
    {50, "%s: double fault %d"},
    {51, "%s: ace %d"},
    {52, "%s: ace %d on the second serve"},
    {72, "Set point"},
    {73, "%d set points"},
    {75, "Umpire status N"},
    {76, "Umpire status K"},
    {77, "Umpire status O"},
    {78, "Umpire status H"},
    {80, "by default"},
    {81, "by retirement"},
    {88, "Game point"},
    {89, "%d game points"},
    {90, "Service fault, second serve"},
    {91, "Double fault %d by %s"},
    {92, "%s: double fault %d"},
    {93, "Let"},
    {94, "Match decided on the deciding point"},
    {96, "Deciding point"},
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
