// Production test data and the spin table.
#include <algorithm>

#include "core/decode/decoders.h"
#include "core/decode/payload_reader.h"
#include "core/decode/scaled.h"

namespace sd {

namespace {
// Follows the nine 2-byte angles that start at 21: 21 + 2 * 9 = 39.
constexpr std::size_t kProductionChannelsAt = 39;
constexpr std::size_t kProductionChannelBytes = 19;
// Two bytes of RPM, three of peak and two of SNR.
constexpr std::size_t kSpinEntryBytes = 7;
}  // namespace

void DecodeProductionTestData(TProductionTestData& d, const TRadarMessage& RadarMessage) {
  const PayloadReader p = PayloadReader::Of(RadarMessage);
  d.Version = p.B(0);
  // Limited to the size of Channels, so a caller can loop up to NumChannels: 200 is stored as 6.
  d.NumChannels = std::min<std::uint8_t>(p.B(1), PRODUCTION_TEST_CHANNELS);
  d.Flags = p.B(2);
  d.BufIndex = p.U24(3);
  d.time = p.F40(6);
  d.Frequency = p.F40(11);
  d.Speed = p.F40(16);
  float* const angles[9] = {&d.Azim1, &d.Azim2, &d.AzimAvg, &d.Elev1, &d.Elev2,
                            &d.ElevAvg, &d.MainIQ, &d.AzimIQ, &d.ElevIQ};
  for (std::size_t i = 0; i < 9; ++i) *angles[i] = Scaled(p.S16(21 + 2 * i), 100);

  // Runs over the full array, not NumChannels, so each slot is written. From gives an empty reader
  // past the end, and such channels become zero.
  for (std::size_t c = 0; c < PRODUCTION_TEST_CHANNELS; ++c) {
    const PayloadReader r = p.From(kProductionChannelsAt + kProductionChannelBytes * c);
    TProductionTestChannel& ch = d.Channels[c];
    ch.DCoffset = r.S24(0);
    ch.RMS = r.F40(3);
    ch.SpikeCountLow = r.U16(8);
    ch.SpikeCountHigh = r.U16(10);
    ch.SignalPower = r.F40(12);
    ch.SNR = Scaled(r.S16(17), 100);
  }
}

void DecodeFMspinData(TFMspinResult& s, const TRadarMessage& RadarMessage) {
  const PayloadReader p = PayloadReader::Of(RadarMessage);
  for (std::size_t c = 0; c < MAX_SPIN_CHANNELS; ++c) {
    for (std::size_t i = 0; i < MAX_FM_SPINS_PER_CHANNEL; ++i) {
      // The candidates of one channel lie together: channel 2, candidate 1 starts at 7 * (3 * 2 +
      // 1) = 49.
      const std::size_t at = kSpinEntryBytes * (MAX_FM_SPINS_PER_CHANNEL * c + i);
      s.FMspinRPM[c][i] = p.U16(at);
      s.FMspinPeak[c][i] = Scaled(p.U24(at + 2), 10000);
      s.FMspinSNR[c][i] = p.U16(at + 5);
    }
  }
}

}  // namespace sd
