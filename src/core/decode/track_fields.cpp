/*
 * Turns track and sample payloads into record fields, in steps that the message decoders combine.
 * A block header is read first, and its Held count is cut down to the records the payload really
 * contains. The fit functions then compare the block with the destination limits, and only after
 * that may points or samples be stored, since the storing functions do no range checks. Nothing is
 * kept between calls; the previous point needed for counter wraps is passed in by the caller.
 */
#include "core/decode/track_fields.h"

#include <algorithm>

#include "core/decode/scaled.h"

namespace sd {

namespace {
// The same mapping for every record that starts with the track header fields.
template <class Header>
void DecodeTrackHeaderFields(const PayloadReader& p, Header& h) {
  // The fields lie back to back, three bytes each, so 27 of them fill bytes 0 to 80. S24 is used
  // for those that can be negative, such as angles and temperature.
  h.NumSamples = p.U24(0);
  h.NumChannels = p.U24(3);
  h.SampleFreq = Scaled(p.U24(6), 10);
  h.AntennaFreq = p.U24(9);
  h.MaxVel = p.U24(12);
  h.ADclock = p.U24(15);
  h.ProcMinIndex = p.U24(18);
  h.ProcMaxIndex = p.U24(21);
  h.ProcSNR = p.U24(24);
  h.ProcMinPeak = p.U24(27);
  h.ScaleAzim = Scaled(p.U24(30), 1000);
  h.ScaleElev = Scaled(p.U24(33), 1000);
  h.RegressLen = p.U24(36);
  h.Ball2ClubScale = p.U24(39);
  h.SkipBlocks = p.U24(42);
  h.MinProcVel = p.U24(45);
  h.Contig = p.U24(48);
  h.Gain = p.U24(51);
  h.Angle = Scaled(p.S24(54), 100);
  h.PreBufferLen = p.U24(57);
  h.Temperature = Scaled(p.S24(60), 10);
  h.ExpectedAzim = Scaled(p.S24(63), 100);
  h.ExpectedElev = Scaled(p.S24(66), 100);
  h.StartAzim = Scaled(p.S24(69), 100);
  h.StartElev = Scaled(p.S24(72), 100);
  h.StartOffset = Scaled(p.S24(75), 1000);
  h.StartHeight = Scaled(p.S24(78), 1000);
}

// Whole records after the header; a partial last one is dropped. 60 bytes with a 3-byte header and
// 23-byte records give 57 / 23 = 2. The size is compared first because the unsigned subtraction
// would wrap on a payload shorter than the header.
std::int32_t RecordsHeld(const PayloadReader& p, std::size_t header, std::size_t record) {
  return p.Size() <= header ? 0 : static_cast<std::int32_t>((p.Size() - header) / record);
}
}  // namespace

void DecodeTrackHeader(const PayloadReader& p, TPrcInfoHeader& h) { DecodeTrackHeaderFields(p, h); }
void DecodeTrackHeader(const PayloadReader& p, TPrcInfo& h) { DecodeTrackHeaderFields(p, h); }
void DecodeTrackHeader(const PayloadReader& p, TSampleInfo& h) { DecodeTrackHeaderFields(p, h); }

TPrcBlockHeader ReadPrcBlockHeader(const PayloadReader& p) {
  TPrcBlockHeader b{};
  // High byte first: bytes 1 and 44 give 300.
  b.First = p.B(0) * 256 + p.B(1);
  b.Declared = p.B(2);
  b.Held = std::min(b.Declared, RecordsHeld(p, kPrcBlockHeaderBytes, kPrcPointBytes));
  return b;
}

// With MaxPoints 100, two points at 98 fit and three do not. A start of 100 is refused even when
// the block holds no points.
bool PrcBlockFits(std::int64_t first, const TPrcBlockHeader& block, const TTrackLimits& limits) {
  return block.Declared <= limits.MaxBlockPoints && first >= 0 && first < limits.MaxPoints &&
         first + block.Held <= limits.MaxPoints;
}

void DecodePrcPoint(const PayloadReader& r, TPrcPoint& pt, const TPrcPoint* Previous) {
  std::int32_t n = r.U16(0);
  // After a point with n 65530, a raw value of 4 becomes 65540. The next raw value, say 9, is
  // again below that and becomes 65545, so the sequence keeps rising after the wrap.
  if (Previous != nullptr && n < Previous->n) n += 65536;
  pt.n = n;
  pt.FFTindex = r.U16(2);
  pt.PeakVal = r.U24(4);
  pt.PeakSNR = r.U16(7);
  pt.Flags = r.B(9);
  pt.BufIndex = r.U24(10);
  pt.Time = Scaled(r.S24(13), 100000);
  pt.Az = Scaled(r.S16(16), 100);
  pt.El = Scaled(r.S16(18), 100);
  pt.Vel = Scaled(r.S24(20), 100);
}

TSampleBlock ReadSampleBlock(const PayloadReader& p) {
  TSampleBlock b{};
  b.Channel = p.B(0);
  b.Offset = p.U24(1);
  b.Declared = p.U16(4);
  b.Held = std::min(b.Declared, RecordsHeld(p, kSampleBlockHeaderBytes, 2));
  return b;
}

// An empty block whose Offset equals MaxSamples passes, unlike a point block starting at the end
// of its array.
bool SampleBlockFits(const TSampleBlock& b, const TSampleLimits& limits) {
  return b.Channel < limits.Channels && b.Declared <= limits.MaxBlockSamples &&
         static_cast<std::int64_t>(b.Offset) + b.Held <= limits.MaxSamples;
}

// Expects a block that passed SampleBlockFits and the start of that channel's array. Offset 100
// with Held 3 fills entries 100 to 102 from payload bytes 6, 8 and 10.
void CopySamples(const PayloadReader& p, const TSampleBlock& b, std::int32_t* ChannelSamples) {
  for (std::int32_t i = 0; i < b.Held; ++i)
    ChannelSamples[b.Offset + i] = p.S16(kSampleBlockHeaderBytes + 2 * static_cast<std::size_t>(i));
}

}  // namespace sd
