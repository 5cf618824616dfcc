// Public records header seen from C++: label tables, Make3DPoint, and the
// agreement of record layouts between the C and C++ compilers.
#include "sportdevice/radar_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records_layout_test.h"

namespace {

// Takes the array by reference so that N is deduced from its type; a plain pointer does not
// compile, where a sizeof division would give a wrong count.
template <typename T, size_t N>
constexpr size_t CountOf(const T (&)[N]) {
  return N;
}

TEST(RecordsTest, LabelTablesHaveTheirLengths) {
  EXPECT_EQ(CountOf(ParamNames), 34u);
  EXPECT_EQ(CountOf(AVRParamNames), 34u);
  EXPECT_EQ(CountOf(DSPDynamicParamNames), 36u);
  EXPECT_EQ(CountOf(AVRDynamicParamNames), 10u);
  // The count alone is not enough: an array declared with a fixed size and given too few labels
  // keeps its length and ends in null pointers.
  for (const char* name : ParamNames) EXPECT_NE(name, nullptr);
  for (const char* name : AVRParamNames) EXPECT_NE(name, nullptr);
  for (const char* name : DSPDynamicParamNames) EXPECT_NE(name, nullptr);
  for (const char* name : AVRDynamicParamNames) EXPECT_NE(name, nullptr);
}

// Holds a pointer to the first label, so tables of different lengths fit in one list. The length
// is lost that way, and each index must be valid for its table.
struct LabelCase {
  const char* const* table;
  int index;
  const char* text;
};

TEST(RecordsTest, LabelsKeepTheirExactText) {
  const LabelCase cases[] = {
      {ParamNames, pmMaxVel, "Max Vel (m/s)"},
      {ParamNames, pmMinProcVel, "Min Proc Vel    (m/s)"},
      {ParamNames, pmAntFreq, "Antenna Freq.   (MHz)"},
      {ParamNames, pmDopTrigEnabled, "DopTrigEnable  (bool)"},
      {ParamNames, pmSwapSign, "SwapSign(0 = none)"},
      {ParamNames, pmExtract, "Extract Distance (m)"},
      {AVRParamNames, 0, "Actuator Flags"},
      {AVRParamNames, AVR_PARAM_COUNT - 1, "Tilt Sensor read Time-out (s)"},
      {AVRParamNames, AVR_PARAM_COUNT, "spare"},
      {AVRParamNames, MAX_PARAMS_AVR - 1, "spare"},
      {DSPDynamicParamNames, 0, "undefined"},
      {DSPDynamicParamNames, 23, "Doppler sim speed"},
      {DSPDynamicParamNames, 35, "max tracking distance"},
      {AVRDynamicParamNames, 3, "control DSP RX and RXC"},
      {AVRDynamicParamNames, 9, "test actuators"},
  };
  for (const LabelCase& c : cases) {
    // Compares characters rather than addresses, so spacing inside a label counts too.
    EXPECT_STREQ(c.table[c.index], c.text) << "index " << c.index;
  }
}

TEST(RecordsTest, EveryAvrParamPastTheMeaningfulOnesIsSpare) {
  for (int i = 0; i < MAX_PARAMS_AVR; ++i) {
    // Works in both directions: a missing "spare" at the end fails, and so does a "spare" among
    // the first AVR_PARAM_COUNT labels.
    EXPECT_EQ(std::string(AVRParamNames[i]) == "spare", i >= AVR_PARAM_COUNT) << "index " << i;
  }
}

TEST(RecordsTest, Make3DPointKeepsEachCoordinate) {
  // All three values are exactly representable as float, so equality needs no tolerance.
  const T3DPoint point = Make3DPoint(1.5f, -2.25f, 1e6f);
  EXPECT_EQ(point.X, 1.5f);
  EXPECT_EQ(point.Y, -2.25f);
  EXPECT_EQ(point.Z, 1e6f);
}

TEST(RecordsTest, CAndCppAgreeOnLayouts) {
  EXPECT_EQ(records_c_size(RECORDS_FLIGHT_RESULTS), sizeof(TFlightResults));
  EXPECT_EQ(records_c_size(RECORDS_FLIGHT_RESULTS2), sizeof(TFlightResults2));
  EXPECT_EQ(records_c_size(RECORDS_CLUB_PRC_INFO), sizeof(TClubPrcInfo));
  EXPECT_EQ(records_c_size(RECORDS_PRC_INFO), sizeof(TPrcInfo));
  EXPECT_EQ(records_c_size(RECORDS_SAMPLE_INFO), sizeof(TSampleInfo));
  EXPECT_EQ(records_c_size(RECORDS_SAMPLE_STORE_INFO), sizeof(TSampleStoreInfo));
  EXPECT_EQ(records_c_size(RECORDS_AVR_INFO), sizeof(TAVRInfo));
  EXPECT_EQ(records_c_size(RECORDS_AVR_STATE), sizeof(TAVRState));
  EXPECT_EQ(records_c_size(RECORDS_DSP_STATE), sizeof(TDSPState));
  EXPECT_EQ(records_c_size(RECORDS_COMM_INFO), sizeof(TCommInfo));
  EXPECT_EQ(records_c_size(RECORDS_TEXT_INFO), sizeof(TTextInfo));
  // A fixed offset is checked as well because two layouts can have the same total size while a
  // field inside has moved.
  EXPECT_EQ(records_c_avr_oscillator_offset(), 14u);
  EXPECT_EQ(records_c_avr_state_alignment(), alignof(TAVRState));
  // Each translation unit has its own copy of the tables, with the same text.
  EXPECT_STREQ(records_c_param_name(pmMinProcVel), ParamNames[pmMinProcVel]);
}

TEST(RecordsTest, TrackHeaderFieldsAreReachedDirectly) {
  static TSampleInfo samples;  // 3 MB: not on the stack
  samples.NumSamples = MAX_SAMPLES;
  // Marks the very last element, which the byte copy at the end of the test looks for.
  samples.Samples[MAX_CHANNELS - 1][MAX_SAMPLES - 1] = 7;
  TPrcInfo track{};
  track.StartHeight = 0.5f;
  track.PrcPoint[MAX_PRC_POINTS - 1].Vel = 70.0f;
  TPrcInfoHeader header{};
  // Copies the leading bytes of the track into the separate header type; StartHeight survives only
  // if both place it at the same offset.
  std::memcpy(&header, &track, sizeof header);
  EXPECT_EQ(header.StartHeight, 0.5f);
  int32_t last = 0;
  // Reads the final 4 bytes of the record. Finding the 7 there shows that Samples comes last and
  // that no padding follows it.
  std::memcpy(&last, reinterpret_cast<const char*>(&samples) + sizeof(samples) - sizeof last, sizeof last);
  EXPECT_EQ(last, 7);
}

}  // namespace
