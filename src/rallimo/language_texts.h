// Message texts by number from the language pack (libParlora.so, Parlora.dll), loaded once
// for the process (first next to librallimo.so, then the search path) under a
// lock, and looked for again at every text while it is missing.
//
// The lookup has no switch of its own: tests choose the pack by placing a
// copy of librallimo.so in a directory with the pack they want (the English
// one, a substitute, or none), which is the same path production takes.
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
