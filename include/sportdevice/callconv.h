/* Calling convention and boolean type of every export and callback of the
 * radar and tennis libraries. */
#ifndef SPORTDEVICE_CALLCONV_H
#define SPORTDEVICE_CALLCONV_H

#include <stdint.h>

/* On 32-bit Windows every export and callback is __stdcall (callee pops the
 * arguments); everywhere else the platform's normal C convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define SPORTDEVICE_CALL __stdcall
#else
#define SPORTDEVICE_CALL
#endif

/* SetTargetID of the radar library keeps the register convention that
 * existing 32-bit Windows hosts call it with: the first argument in EAX, the
 * second in EDX, nothing on the stack (so nothing to remove). GCC and Clang
 * name it regparm(2). Other 32-bit Windows compilers have no such
 * convention: their hosts load the registers themselves (quellon.h). */
#if defined(_WIN32) && !defined(_WIN64)
#if defined(__GNUC__)
#define SPORTDEVICE_REGISTER_CALL __attribute__((regparm(2)))
#endif
#else
#define SPORTDEVICE_REGISTER_CALL
#endif

/* Exported functions carry default visibility; everything else is hidden. */
#if defined(_WIN32)
#define SPORTDEVICE_EXPORT
#else
#define SPORTDEVICE_EXPORT __attribute__((visibility("default")))
#endif

/* Booleans crossing the interface are one byte, 0 (false) or 1 (true). */
typedef uint8_t SdBool;

#endif
