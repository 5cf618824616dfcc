// Score texts: the message text after a replay and the set and game score lines.
// They are empty for now; the buffers keep their documented contracts.
#include "rallimo/scorer.h"

namespace Ostrel::Tennis {

void TScorerImpl::compose_message_text(char* text) {
  // text was emptied on entry to the replay and holds RALLIMO_MESSAGE_TEXT_SIZE bytes.
  text[0] = '\0';
}

char* TScorerImpl::GetScore(bool, std::int32_t, char* text, std::int32_t length) {
  if (text == nullptr || length < 1) return nullptr;
  text[0] = '\0';
  return text;
}

char* TScorerImpl::GetPoints(bool, std::int32_t, char* text, std::int32_t length) {
  if (text == nullptr || length < 1) return nullptr;
  text[0] = '\0';
  return text;
}

}  // namespace Ostrel::Tennis
