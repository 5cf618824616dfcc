/* libParlora: the language pack of librallimo. It holds the message texts of
 * the tennis decoder by number; librallimo loads it at run time. */
#ifndef PARLORA_H
#define PARLORA_H

#include "sportdevice/callconv.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Copies the text with number id into buffer: at most size - 1 characters,
 * always terminated when size is at least 1. Returns the number of characters
 * copied; 0 (and an empty buffer) when there is no text with that number. */
SPORTDEVICE_EXPORT int SPORTDEVICE_CALL ParloraLoadString(unsigned id, char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif
