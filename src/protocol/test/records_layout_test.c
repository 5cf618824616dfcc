/* Compiles the public records header as C: its layout checks run in this
 * translation unit too, and the sizes it reports let the C++ test compare the
 * two languages' view of each record. */
#include "sportdevice/radar_records.h"

#include "records_layout_test.h"

size_t records_c_size(enum RecordsLayoutId id) {
  switch (id) {
    case RECORDS_FLIGHT_RESULTS: return sizeof(TFlightResults);
    case RECORDS_FLIGHT_RESULTS2: return sizeof(TFlightResults2);
    case RECORDS_CLUB_PRC_INFO: return sizeof(TClubPrcInfo);
    case RECORDS_PRC_INFO: return sizeof(TPrcInfo);
    case RECORDS_SAMPLE_INFO: return sizeof(TSampleInfo);
    case RECORDS_SAMPLE_STORE_INFO: return sizeof(TSampleStoreInfo);
    case RECORDS_AVR_INFO: return sizeof(TAVRInfo);
    case RECORDS_AVR_STATE: return sizeof(TAVRState);
    case RECORDS_DSP_STATE: return sizeof(TDSPState);
    case RECORDS_COMM_INFO: return sizeof(TCommInfo);
    case RECORDS_TEXT_INFO: return sizeof(TTextInfo);
  }
  return 0;
}

size_t records_c_avr_oscillator_offset(void) { return offsetof(TAVRInfo, OscillatorFrequency); }

size_t records_c_avr_state_alignment(void) { return _Alignof(TAVRState); }

const char *records_c_param_name(int index) { return ParamNames[index]; }
