/* kelbry.h compiles as C and its callback and function types are what a C
 * host writes. */
#include "kelbry.h"

static void SPORTDEVICE_CALL c_trigger(PFlightResults shot) { (void)shot; }
static void SPORTDEVICE_CALL c_text(char *text) { (void)text; }
static void SPORTDEVICE_CALL c_message(PRadarMessage message) { (void)message; }
static void SPORTDEVICE_CALL c_status(PStatusInfo status) { (void)status; }

_Static_assert(sizeof(SdBool) == 1, "one-byte booleans");
_Static_assert(sizeof(TCommInfo) == 12, "TCommInfo travels by value in 12 bytes");
_Static_assert(KELBRY_TEXT_BUFFER_SIZE == 80, "text buffer");

/* Referenced by the C++ tests so the C translation unit is linked in. */
int kelbry_header_is_c(void) {
  TKelbryTriggerCallback t = c_trigger;
  TKelbryTextCallback x = c_text;
  TKelbryMessageCallback m = c_message;
  TKelbryStatusCallback s = c_status;
  /* Type checks only (sizeof does not evaluate, so nothing needs linking). */
  (void)sizeof(&SetComms == (SdBool(SPORTDEVICE_CALL *)(TCommInfo, int32_t *))0);
  (void)sizeof(&KelbryProcessMessages == (int32_t(SPORTDEVICE_CALL *)(int32_t))0);
  return t != 0 && x != 0 && m != 0 && s != 0 && KELBRY_ERR_RX_SIZE == 8;
}
