/*
 * Answers the requests that move samples and club track points out of, or into, the simulated
 * device. Each handler checks the request's size, reads its fields at fixed byte offsets and
 * returns an Outcome holding the replies to send. The sample handlers share the SampleMemory
 * behind the device state: a store fills it, and block and stream requests read it back. That
 * memory also carries the stream's settings, counters and dice, while the club points are computed
 * from the last shot.
 */
#include "sim/handlers_transfers.h"

#include <algorithm>
#include <utility>

#include "protocol/wire_encoding.h"
#include "sim/payload_writer.h"
#include "sim/sample_memory.h"
#include "sim/shot_payloads.h"

namespace sd::sim {
namespace {

// Wraps a single reply in an Outcome that triggers no shot.
Outcome one(const TRadarMessage& m) { return Outcome{{Reply(m)}, Outcome::ShotAction::None}; }

// Offsets in the sample information payload (tDSPSampleInfo, INT24 each).
constexpr int kInfoNumSamples = 0;
// Byte offsets: each INT24 takes three bytes, so the field with index 17 starts at byte 51.
constexpr int kInfoNumChannels = 3;
constexpr int kInfoGain = 17 * 3;

// Bits needed to hold span, from 1 to 24. For 1999 the loop stops at 11, since 1999 >> 10 is 1 and
// 1999 >> 11 is 0; a span of 0 still gives 1.
int width_of(std::uint32_t span) {
  int bits = 1;
  while (bits < 24 && (span >> bits) != 0) ++bits;
  return bits;
}

// Builds the header shared by all stream messages. The reference in bytes 12 to 14 counts only for
// channel data, so other types end at 12 bytes; the caller adds the packed samples to Size.
TRadarMessage stream_message(const TRadarMessage& request, std::int32_t start, std::int32_t count,
                             std::uint8_t data_type, std::uint8_t bits, std::uint8_t channel,
                             std::int32_t reference) {
  TRadarMessage m = answer_to(request, MSG_DARRAY_SET);
  set_INT24(&m.Data[0], DARR_RAW_SAMPLES);
  set_INT24(&m.Data[3], start);
  set_INT24(&m.Data[6], count);
  m.Data[9] = data_type;
  m.Data[10] = bits;
  m.Data[11] = channel;
  set_INT24(&m.Data[12], reference);
  m.Size = data_type == darsCHANNEL_DATA ? 15 : 12;
  return m;
}

// A probability of 0 returns before drawing, so a disabled fault does not advance the generator.
bool roll(SampleMemory& memory, double probability) {
  if (probability <= 0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(memory.dice) < probability;
}

}  // namespace

Outcome on_sample_info_request(DeviceState& s, const TRadarMessage& r) {
  const Shot shot = s.has_last_shot ? s.last_shot : Shot{};
  TRadarMessage m = track_header_message(shot);
  m.From = r.Destination == ID_AVR ? ID_AVR : ID_DSP;
  m.Destination = r.From;
  const SampleMemory& memory = *s.sample_memory;
  // These fields overwrite what the track header put there, so they must be set after it is built.
  set_INT24(&m.Data[kInfoNumSamples], memory.samples());
  set_INT24(&m.Data[kInfoNumChannels], memory.channels());
  set_INT24(&m.Data[kInfoGain], s.has_last_shot ? static_cast<std::int32_t>(s.last_shot.track.size()) : 0);
  return one(m);
}

Outcome on_sample_block_request(DeviceState& s, const TRadarMessage& r) {
  if (r.Size < 6) return one(nack_to(r));
  const SampleMemory& memory = *s.sample_memory;
  const int channel = r.Data[0];
  const std::int32_t first = CINT24(r.Data + 1);
  // With 1000 samples stored, asking for 60 from 980 gives 20. A start beyond the end gives an
  // empty block, not a NACK; the inner max keeps clamp's upper bound from falling below 0.
  const int count = std::clamp(std::min(CINT16(r.Data + 4), MAX_SAMPLE_BLOCK_SIZE), 0,
                               std::max(0, memory.samples() - first));
  TRadarMessage m = answer_to(r, MSG_GET_SAMPLE_DATA);
  PayloadWriter w(m);
  w.u8(static_cast<std::uint32_t>(channel));
  w.i24(first);
  w.i16(count);
  for (int i = 0; i < count; ++i) w.i16(memory.at(channel, first + i));
  return one(m);
}

Outcome on_sample_store(DeviceState& s, const TRadarMessage& r) {
  if (r.Size < 6) return one(nack_to(r));
  SampleMemory& memory = *s.sample_memory;
  const int channel = r.Data[0];
  const std::int32_t first = CINT24(r.Data + 1);
  const std::int32_t count = CINT16(r.Data + 4);
  // All limits are checked before the memory is touched, so a refused block changes nothing. A
  // full block of 60 samples needs 126 bytes.
  if (channel >= kMaxSampleChannels || count > MAX_SAMPLE_BLOCK_SIZE || first + count > kMaxChannelSamples ||
      r.Size < 6 + 2 * count)
    return one(nack_to(r));
  // Clearing comes before the samples are written, so the block at channel 0, index 0 must be the
  // first of an upload; sent later, it drops what was stored before it.
  if (channel == 0 && first == 0) memory.clear();
  for (int i = 0; i < count; ++i) memory.set(channel, first + i, SignExtend16(CINT16(r.Data + 6 + 2 * i)));
  return one(ack_to(r));
}

Outcome on_sample_stream_request(DeviceState& s, const TRadarMessage& r) {
  // A request that is too short or names another array gets no reply at all, not a NACK.
  if (r.Size < 10 || CINT24(r.Data) != DARR_RAW_SAMPLES) return {};
  SampleMemory& memory = *s.sample_memory;
  const FastStreamConfig& config = memory.stream;
  const std::int32_t start = CINT24(r.Data + 3);
  const std::int32_t wanted = CINT24(r.Data + 6);
  const std::uint8_t channel = r.Size >= 12 ? r.Data[11] : 0;
  // A cancel needs only 10 bytes; without byte 11 its channel is reported as 0. It is counted even
  // when never_complete holds back the confirmation.
  if (r.Data[9] == darsCHANNEL_ABORT) {
    ++memory.stream_cancels;
    if (config.never_complete) return {};
    return one(stream_message(r, start, wanted, darsCHANNEL_COMPLETE, 0, channel, 0));
  }
  if (r.Data[9] != darsCHANNEL_REQ || r.Size < 12) return {};
  ++memory.stream_requests;
  if (config.deny || config.denied_channels.count(channel) != 0 || channel >= memory.channels())
    return one(stream_message(r, start, wanted, darsCHANNEL_DENIED, 0, channel, 0));

  // The range is cut at the end of the memory. A start beyond it yields no data blocks, just the
  // completion.
  const std::int32_t end = std::min(start + wanted, static_cast<std::int32_t>(memory.samples()));
  std::vector<std::int32_t> values;
  for (std::int32_t i = start; i < end; ++i) values.push_back(memory.at(channel, i));
  int bits = std::clamp(config.bits_per_sample, 0, 24);
  if (bits == 0 && !values.empty()) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // One width serves the whole range. Each block subtracts its own minimum, so no difference can
    // exceed this overall span.
    bits = width_of(static_cast<std::uint32_t>(*hi - *lo));
  }
  // An empty range leaves bits at 0, which would divide by zero below.
  bits = std::max(bits, 1);
  const int bytes = std::clamp(config.stream_bytes, 1, MAX_SAMPLE_BITSTREAM_BYTES);
  // 100 bytes at 11 bits carry 800 / 11 = 72 samples. At least one is needed, or the loop below
  // would not advance.
  const int per_block = std::max(1, bytes * 8 / bits);
  const std::int32_t top = (1 << bits) - 1;

  std::vector<TRadarMessage> blocks;
  for (std::int32_t at = start; at < end; at += per_block) {
    const int count = static_cast<int>(std::min<std::int32_t>(per_block, end - at));
    const auto first = values.begin() + (at - start);
    const std::int32_t reference = *std::min_element(first, first + count);
    std::vector<std::int32_t> block(first, first + count);
    for (auto& v : block) v = std::min(v, reference + top);  // a fixed width too narrow clips
    TRadarMessage m = stream_message(r, at, count, darsCHANNEL_DATA, static_cast<std::uint8_t>(bits), channel,
                                     reference);
    m.Size = static_cast<std::uint16_t>(15 + pack_samples(block.data(), count, bits, reference, &m.Data[15]));
    blocks.push_back(m);
  }
  // The extra increment steps past a swapped pair, so a block moves by one place at most.
  for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
    if (roll(memory, config.reorder)) std::swap(blocks[i], blocks[i + 1]), ++i;
  Outcome o;
  for (const TRadarMessage& m : blocks) {
    // Loss is rolled first, so a lost block is not repeated. The order of the rolls decides which
    // blocks a given generator state hits.
    if (roll(memory, config.loss)) continue;
    o.replies.emplace_back(m);
    if (roll(memory, config.repeat)) o.replies.emplace_back(m);
  }
  // The completion is exempt from loss and repeats the requested range, not the cut one.
  if (!config.never_complete) o.replies.emplace_back(stream_message(r, start, wanted, darsCHANNEL_COMPLETE, 0, channel, 0));
  return o;
}

// Writes 38 bytes per point in wire order. Impact is point 9, so point 0 has n = -9, time -450
// (4.5 ms before impact) and X = -180; from point 9 on, the speed after impact applies.
TRadarMessage club_points_message(const Shot& shot, int first, int count) {
  TRadarMessage m = device_message(ID_DSP, MSG_CLUB_PRC);
  PayloadWriter w(m);
  const int impact = kClubTrackPoints / 2;
  for (int p = first; p < first + count; ++p) {
    const int k = p - impact;  // steps from impact
    const double speed = k < 0 ? shot.club_speed : shot.club_speed_post;
    w.i16(p);                       // Pnum
    w.i16(k);                       // n
    w.i16(200 + 3 * p);             // FFTindex
    w.i24(8000 + 50 * p);           // PeakVal
    w.i16(24);                      // PeakSNR
    w.i24(60000 + 128 * p);         // BufIndex
    w.i24(k * 50);                  // Time, 1e-5 s (0.5 ms steps)
    w.scaled16(shot.club_path, 100);     // Az
    w.scaled16(shot.attack_angle, 100);  // El
    w.scaled24(speed * 0.98, 100);       // RawSpeed
    w.scaled24(speed, 100);              // TrueSpeed
    w.i24(k * 20);                  // X, mm
    w.i24(20);                      // Y
    w.i24(0);                       // Z
    w.i16(count);                   // PointsToSend
  }
  return m;
}

Outcome on_club_points_request(DeviceState& s, const TRadarMessage& r) {
  if (!s.has_last_shot || r.Size < 2) return one(nack_to(r));
  const int first = CINT16(r.Data);
  // The wanted count sits where a record holds PointsToSend, so it is read only if the request is
  // a full 38-byte record; a shorter one gets one point.
  const int wanted = r.Size >= 38 ? CINT16(r.Data + 36) : 1;
  // From point 16, a request for 5 gives the 2 that remain. Point 18 or beyond gives 0 and so a
  // NACK.
  const int count = std::clamp(std::min(wanted, MAX_CLUB_PRC_BLOCKS), 0, std::max(0, kClubTrackPoints - first));
  if (count == 0) return one(nack_to(r));
  TRadarMessage m = club_points_message(s.last_shot, first, count);
  m.From = r.Destination == ID_AVR ? ID_AVR : ID_DSP;
  m.Destination = r.From;
  return one(m);
}

}  // namespace sd::sim
