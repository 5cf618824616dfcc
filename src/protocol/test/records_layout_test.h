/* Sizes of the public records as a C translation unit sees them. */
#ifndef SPORTDEVICE_RECORDS_LAYOUT_TEST_H
#define SPORTDEVICE_RECORDS_LAYOUT_TEST_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Selects the record in records_c_size, where a value without a case of its own yields 0. */
enum RecordsLayoutId {
  RECORDS_FLIGHT_RESULTS,
  RECORDS_FLIGHT_RESULTS2,
  RECORDS_CLUB_PRC_INFO,
  RECORDS_PRC_INFO,
  RECORDS_SAMPLE_INFO,
  RECORDS_SAMPLE_STORE_INFO,
  RECORDS_AVR_INFO,
  RECORDS_AVR_STATE,
  RECORDS_DSP_STATE,
  RECORDS_COMM_INFO,
  RECORDS_TEXT_INFO
};

size_t records_c_size(enum RecordsLayoutId id);
size_t records_c_avr_oscillator_offset(void);
size_t records_c_avr_state_alignment(void);
/* The index is used unchecked and must lie within ParamNames, 0 to 33. The returned text belongs
   to the table and must not be freed. */
const char *records_c_param_name(int index);

#ifdef __cplusplus
}
#endif

#endif
