// Raw sample header and sample blocks of the block-by-block download.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/decode/decoders.h"
#include "core/decode/progress.h"
#include "core/decode/track_fields.h"

namespace sd {

namespace {
// Appends the decimal form of v (no locale involved).
char* AppendNumber(char* out, char* end, std::int64_t v) {
  // to_chars writes no terminator; the returned pointer is where the next piece goes.
  return std::to_chars(out, end, v).ptr;
}
// Cuts the text at end instead of failing, and adds no terminator.
char* AppendText(char* out, char* end, const char* text) {
  const std::size_t n = std::min<std::size_t>(std::strlen(text), static_cast<std::size_t>(end - out));
  std::memcpy(out, text, n);
  return out + n;
}
}  // namespace

void DecodeSampleInfo(TSampleInfo& SampleInfo, const TRadarMessage& RadarMessage, TDecodeProgress& Progress) {
  DecodeTrackHeader(PayloadReader::Of(RadarMessage), SampleInfo);
  Progress = {};
  ProgressText(Progress, "SampleInfo");
  ProgressCurrent(Progress, 0);
  // NumSamples comes from the header just decoded, so DecodeTrackHeader has to run first.
  ProgressTotal(Progress, SampleInfo.NumSamples);
  Progress.Due = true;
}

bool DecodeSampleData(TSampleInfo& SampleInfo, const TRadarMessage& RadarMessage, TDecodeProgress& Progress) {
  Progress = {};
  const PayloadReader p = PayloadReader::Of(RadarMessage);
  const TSampleBlock block = ReadSampleBlock(p);
  // Must come before the copy, because block.Channel indexes Samples.
  if (!SampleBlockFits(block, kSampleLimits)) return false;
  CopySamples(p, block, SampleInfo.Samples[block.Channel]);

  char text[MAX_STATUS_TXT];
  // Keeps one byte back for the terminator written after the last piece.
  char* const end = text + sizeof text - 1;
  char* out = AppendText(text, end, "Channel ");
  // Channels count from 0 in the payload and from 1 in the text. NumChannels below is whatever
  // SampleInfo already holds, as sample blocks do not set it.
  out = AppendNumber(out, end, block.Channel + 1);
  out = AppendText(out, end, " of ");
  out = AppendNumber(out, end, SampleInfo.NumChannels);
  *out = '\0';
  ProgressText(Progress, text);
  // Counts the samples held, not those announced: offset 500 with 2 of 60 present reports 502.
  ProgressCurrent(Progress, block.Offset + block.Held);
  Progress.Due = true;
  return true;
}

}  // namespace sd
