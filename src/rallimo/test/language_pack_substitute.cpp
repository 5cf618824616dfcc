// Substitute language packs, built as libParlora.so in directories of their
// own. The probe pack names each text and its arguments ("[45:%d:%s]"); the
// hostile pack holds texts that a careless formatter would trip over.
#include <cstring>

#include "sportdevice/callconv.h"

namespace {

struct Text {
  unsigned id;
  const char* text;
};

#if defined(RALLIMO_PROBE_PACK_TEXTS)
constexpr Text kTexts[] = {
    {40, "[40]"}, {41, "[41:%d]"}, {42, "[42]"}, {43, "[43:%d]"}, {44, "[44]"},
    {45, "[45:%d:%s]"}, {46, "[46:%d:%s]"}, {47, "[47:%d:%s]"}, {48, "[48:%s]"}, {49, "[49:%s]"},
    {50, "[50:%s:%d]"}, {51, "[51:%s:%d]"}, {52, "[52:%s:%d]"}, {72, "[72]"}, {73, "[73:%d]"},
    {75, "[75]"}, {76, "[76]"}, {77, "[77]"}, {78, "[78]"}, {80, "[80]"}, {81, "[81]"},
    {88, "[88]"}, {89, "[89:%d]"}, {90, "[90]"}, {91, "[91:%d:%s]"}, {92, "[92:%s:%d]"},
    {93, "[93]"}, {94, "[94]"}, {96, "[96]"},
};
#else
#define X10 "xxxxxxxxxx"
constexpr Text kTexts[] = {
    {88, "%n"},                                   // game point
    {89, "%s%s%s"},                               // game points: one number given
    {43, "%d%%%5d%"},                             // break points
    {47, "%d %s %s %d %n %x %"},                  // ace: a number and a name given
    {48, "%s" X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 "xxxxx"},  // 127 characters
    {80, X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 X10 "xxxxxxx"},     // 127 characters
    {96, "%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%sx"},
    // 44 has no text; 81 and 93 are answered badly below.
};
#endif

}  // namespace

extern "C" SPORTDEVICE_EXPORT int SPORTDEVICE_CALL ParloraLoadString(unsigned id, char* buffer, int size) {
  if (buffer == nullptr || size < 1) return 0;
#if !defined(RALLIMO_PROBE_PACK_TEXTS)
  if (id == 81) {  // fills the whole buffer without a terminator and claims more
    std::memset(buffer, 'r', static_cast<std::size_t>(size));
    return size + 50;
  }
  if (id == 93) {  // leaves junk and reports a failure
    std::memset(buffer, 'j', static_cast<std::size_t>(size));
    return -1;
  }
#endif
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
