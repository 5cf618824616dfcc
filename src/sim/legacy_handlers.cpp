/*
 * Answers sample block and club point requests with values computed from the index alone, so the
 * device state is not used and a receiver can work out what each field must hold. The two handlers
 * check the request's size, build one reply and return it. install_legacy_responders registers
 * them with a Simulator; the sample information message has no responder here and is left to the
 * caller.
 */
#include "sim/legacy_handlers.h"

#include <algorithm>

#include "protocol/wire_encoding.h"
#include "sim/payload_writer.h"

namespace sd::sim {

// Channel 0 runs from -1000 to 999 and starts again at index 2000; channel 1 runs from 2000 to
// 3999. The ranges do not overlap, and up to channel 10 they fit INT16.
std::int16_t legacy_sample_value(int channel, int index) {
  // A small saw per channel, negative half included, so sign extension shows.
  return static_cast<std::int16_t>((index % 2000) - 1000 + 3000 * channel);
}

Outcome on_legacy_sample_block(DeviceState&, const TRadarMessage& r) {
  if (r.Size < 6) return Outcome{{Reply(nack_to(r))}};
  const int channel = r.Data[0];
  const std::int32_t first = CINT24(r.Data + 1);
  // Only the block size limits the count, as there is no recording whose end could cut it.
  const int count = std::min(CINT16(r.Data + 4), kLegacyMaxSampleBlock);
  TRadarMessage m = answer_to(r, MSG_GET_SAMPLE_DATA);
  PayloadWriter w(m);
  w.u8(static_cast<std::uint32_t>(channel));
  w.i24(first);
  w.i16(count);
  for (int i = 0; i < count; ++i) w.i16(legacy_sample_value(channel, first + i));
  return Outcome{{Reply(m)}};
}

// Each field but PeakSNR and PointsToSend changes with the point. Point 40 is impact: n and Time
// are both 0 there, while X reaches 0 at point 50.
TRadarMessage legacy_club_point_message(int point) {
  TRadarMessage m = device_message(ID_DSP, MSG_CLUB_PRC);
  PayloadWriter w(m);
  w.i16(point);                  // Pnum
  w.i16(point - 40);             // n, relative to impact
  w.i16(100 + point);            // FFTindex
  w.i24(5000 + point);           // PeakVal
  w.i16(20);                     // PeakSNR
  w.i24(70000 + point * 64);     // BufIndex
  w.i24(point * 100 - 4000);     // Time, 1e-5 s
  w.i16(-150 + point);           // Az, 0.01 deg
  w.i16(300 - point);            // El, 0.01 deg
  w.i24(4000 + point * 5);       // RawSpeed, 0.01 m/s
  w.i24(4100 + point * 5);       // TrueSpeed
  w.i24(-500 + point * 10);      // X, mm
  w.i24(20 + point);             // Y
  w.i24(-point);                 // Z
  w.i16(1);                      // PointsToSend
  return m;
}

Outcome on_legacy_club_point(DeviceState&, const TRadarMessage& r) {
  if (r.Size < 2) return Outcome{{Reply(nack_to(r))}};
  TRadarMessage m = legacy_club_point_message(CINT16(r.Data));
  // The message is built as coming from the signal processor, so both addresses are set again to
  // answer from the processor that was asked.
  m.From = r.Destination == ID_AVR ? ID_AVR : ID_DSP;
  m.Destination = r.From;
  return Outcome{{Reply(m)}};
}

TRadarMessage legacy_sample_info_message(std::int32_t samples, std::int32_t channels) {
  TRadarMessage m = device_message(ID_DSP, MSG_SAMPLE_INFO);
  PayloadWriter w(m);
  w.i24(samples);
  w.i24(channels);
  w.i24(390625);  // SampleFreq, 0.1 Hz
  // The other 24 fields hold their own index, so a field read at a wrong offset shows as a wrong
  // number.
  for (int i = 3; i < 27; ++i) w.i24(i);
  return m;
}

void install_legacy_responders(Simulator& sim) {
  sim.set_responder(MSG_GET_SAMPLE_DATA, on_legacy_sample_block);
  sim.set_responder(MSG_CLUB_PRC, on_legacy_club_point);
}

}  // namespace sd::sim
