// Message texts by number from the language pack libParlora.so, loaded once
// for the process (first next to librallimo.so, then the search path).
#pragma once

#include <cstddef>

namespace Ostrel::Tennis {

inline constexpr std::size_t kLanguageTextSize = 128;

// Loads the language pack unless it is loaded already. Safe from any thread.
void load_language_texts();

// Copies the text with `id` into `buffer` (at most 127 characters, always
// terminated); an empty text when the pack or the text is missing. Tries to
// load the pack again first when it is not loaded.
void language_text(unsigned id, char (&buffer)[kLanguageTextSize]);

}  // namespace Ostrel::Tennis
