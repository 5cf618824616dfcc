// Sample, track and club downloads: many requests in a row on the caller's
// thread, with progress reports through the status callback.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "kelbry/commands.h"
#include "kelbry/legacy_decoders.h"
#include "protocol/wire_encoding.h"

namespace sd::kelbry {

namespace {

constexpr int kBlockTries = 5;

// One block request, tried up to five times. A try counts only when the
// answer is the block that was asked for and it was stored (`take` says so);
// otherwise the next try follows. Failures that another try cannot change
// (busy, no port) end at once. On failure `err` gets the last try's error.
template <class Take>
bool transfer_block(Control& c, std::uint8_t type, const std::uint8_t* data, std::size_t size, AwaitedReply awaited,
                    bool stop_on_abort, const RetErr& err, Take take) {
  std::int32_t failure = errNoAck;
  for (int attempt = 0; attempt < kBlockTries; ++attempt) {
    if (stop_on_abort && c.abort_requested()) break;
    std::int32_t code = errNoAck;
    if (c.request(type, data, size, awaited, kStandardTimeoutMs, RetErr(&code))) {
      if (take(c.reply())) return true;
      code = errMismatch;
    }
    failure = code;
    if (code == errBusy || code == errPortNotOpen) break;
  }
  return err.fail(failure);
}

bool request_sample_info(Control& c, const RetErr& err) {
  return c.request(MSG_SAMPLE_INFO, nullptr, 0, kAwaitSampleInfo, kStandardTimeoutMs, err);
}

void report_done(Control& c) { c.report_status("", 0, 1); }

}  // namespace

bool download_samples(Control& c, TSampleInfo& info, const RetErr& err) {
  c.clear_abort();
  if (!request_sample_info(c, err)) return false;
  decode_sample_info(info, c.reply());
  c.report_status("SampleInfo", 0, info.NumSamples);

  // Only what the record keeps is asked for: four channels of 131072 samples.
  const std::int32_t channels = std::clamp<std::int32_t>(info.NumChannels, 0, kSampleChannels);
  const std::int32_t samples = std::clamp<std::int32_t>(info.NumSamples, 0, MAX_SAMPLES);
  bool ok = true;
  for (std::int32_t channel = 0; ok && !c.abort_requested() && channel < channels; ++channel) {
    std::int32_t offset = 0;
    while (ok && !c.abort_requested() && offset < samples) {
      const std::int32_t count = std::min(samples - offset, kSamplesPerBlock);
      std::uint8_t data[6];
      data[0] = static_cast<std::uint8_t>(channel);
      set_INT24(data + 1, offset);
      set_INT16(data + 4, count);
      ok = transfer_block(c, MSG_GET_SAMPLE_DATA, data, sizeof data, kAwaitSampleData, true, err,
                          [&](const TRadarMessage& reply) {
                            BlockPlace place;
                            if (reply.Size < 4 || reply.Data[0] != channel || CINT24(reply.Data + 1) != offset)
                              return false;
                            if (!decode_sample_block(info, reply, place)) return false;
                            char text[32] = "Channel ";
                            char* end = std::to_chars(text + 8, text + 20, channel + 1).ptr;
                            std::memcpy(end, " of 4", 6);
                            c.report_status(text, place.first + place.count, info.NumSamples);
                            return true;
                          });
      offset += count;
    }
  }
  const bool aborted = c.abort_requested();
  report_done(c);
  if (aborted) return err.fail(errAbort);
  return ok;
}

bool download_prc(Control& c, TPrcInfo& info, const RetErr& err) {
  if (!request_sample_info(c, err)) return false;
  decode_sample_info(info, c.reply());
  c.report_status("PrcInfo", 0, kPrcPoints);

  bool ok = true;
  for (std::int32_t first = 0; ok && first < kPrcPoints; first += kPrcPointsPerBlock) {
    const std::int32_t count = std::min(kPrcPoints - first, kPrcPointsPerBlock);
    const std::uint8_t data[3] = {0, static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(count)};
    ok = transfer_block(c, MSG_GET_PRC, data, sizeof data, kAwaitPrc, false, err, [&](const TRadarMessage& reply) {
      BlockPlace place;
      if (reply.Size < 3 || reply.Data[1] != first) return false;
      if (!decode_prc_block(info, reply, place)) return false;
      c.report_progress(place.first + place.count);
      return true;
    });
  }
  report_done(c);
  return ok;
}

bool download_club(Control& c, TClubPrcInfo& info, const RetErr& err) {
  if (!c.request(MSG_CLUB_RESULTS, nullptr, 0, kAwaitClub, kStandardTimeoutMs, err)) return false;
  decode_club_info(info, c.reply());  // at most 80 points
  c.report_status("ClubInfo", 0, info.NumClubPrcPoints);

  bool ok = true;
  for (std::int32_t point = 0; ok && point < info.NumClubPrcPoints; ++point) {
    std::uint8_t data[2];
    set_INT16(data, point);
    ok = transfer_block(c, MSG_CLUB_PRC, data, sizeof data, kAwaitClub, false, err, [&](const TRadarMessage& reply) {
      BlockPlace place;
      // Club results complete the same wait; only the point asked for counts.
      if ((reply.MsgType & ~IS_DATA) != MSG_CLUB_PRC || reply.Size < 2 || CINT16(reply.Data) != point) return false;
      if (!decode_club_point(info, reply, place)) return false;
      c.report_progress(place.first);
      return true;
    });
  }
  report_done(c);
  return ok;
}

}  // namespace sd::kelbry
