// Block-by-block transfers: raw samples down and up, the processed ball track
// and the club track of the last shot. Each keeps one TCommand for its whole
// run and sends one request per block; a block is tried up to 5 times, and a
// try counts only when its answer is the block asked for and was accepted.
// A transfer that succeeds leaves RetErr as the host passed it, also when
// some tries failed on the way.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/command.h"
#include "core/decode/decoders.h"
#include "protocol/wire_encoding.h"

namespace sd {
namespace {

constexpr int kTries = 5;

// Progress on the host's thread, under CritSec so the callback pointer cannot
// change meanwhile.
void Report(TSportSensorCore& Core, const TDecodeProgress& Progress) {
  std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
  if (!Progress.Due || Core.FOnStatus == nullptr) return;
  ApplyDecodeProgress(Progress, Core.StatusInfo);
  Core.FOnStatus(&Core.StatusInfo, Core.FTag);
}

void Report(TSportSensorCore& Core, const char* Text, std::int32_t Current, std::int32_t Total) {
  std::lock_guard<std::recursive_mutex> lock(Core.CritSec);
  if (Core.FOnStatus == nullptr) return;
  AssignText(Core.StatusInfo.txt, MAX_STATUS_TXT, Text);
  Core.StatusInfo.current = Current;
  Core.StatusInfo.total = Total;
  Core.FOnStatus(&Core.StatusInfo, Core.FTag);
}

void ReportClosing(TSportSensorCore& Core) { Report(Core, "", 0, 1); }

// "Channel c of n" (no final point), no allocation.
void ChannelText(char (&Text)[MAX_STATUS_TXT], std::int32_t Channel, std::int32_t NumChannels) {
  char* p = Text;
  char* const end = Text + MAX_STATUS_TXT - 1;
  auto put = [&](const char* s) {
    while (*s != 0 && p < end) *p++ = *s++;
  };
  put("Channel ");
  p = std::to_chars(p, end, Channel).ptr;
  put(" of ");
  p = std::to_chars(p, end, NumChannels).ptr;
  *p = 0;
}

}  // namespace

bool TSportSensorCore::DownloadSamples(TSampleInfo& SampleInfo, std::int32_t& RetErr) {
  TLongOperation Long(*this, RetErr);
  if (!Long.Started()) return false;
  TCommand Command(Long, RetErr);
  if (!Command.Started()) return false;
  const std::int32_t RetErrBefore = RetErr;  // a success leaves it as it was, retries or not
  Command.Request(MSG_SAMPLE_INFO, 0);
  ClearAbortAndPause();
  if (!Command.Exchange(WAITING_FOR_SAMPLE_INFO, STD_RESPONSE_TIME_MS)) return false;
  TDecodeProgress Info;
  DecodeSampleInfo(SampleInfo, Command.Answer(), Info);
  Report(*this, Info);

  // The header keeps the device's values; the loops stay inside the record.
  const std::int32_t Channels = std::clamp<std::int32_t>(SampleInfo.NumChannels, 0, MAX_CHANNELS);
  const std::int32_t Samples = std::clamp<std::int32_t>(SampleInfo.NumSamples, 0, MAX_SAMPLES);
  bool Ok = true;
  for (std::int32_t ch = 0; ch < Channels && Ok && !AbortFlag.load(); ++ch) {
    for (std::int32_t offset = 0; offset < Samples && Ok && !AbortFlag.load();) {
      const std::int32_t count = std::min(Samples - offset, MAX_SAMPLE_BLOCK_SIZE);
      TRadarMessage& Tx = Command.Request(MSG_GET_SAMPLE_DATA, 6);
      Tx.Data[0] = static_cast<std::uint8_t>(ch);
      set_INT24(&Tx.Data[1], offset);
      set_INT16(&Tx.Data[4], count);
      Ok = false;
      for (int attempt = 0; attempt < kTries && !Ok && !AbortFlag.load(); ++attempt) {
        if (!Command.Exchange(WAITING_FOR_SAMPLE_DATA, SLOW_RESPONSE_TIME_MS)) continue;
        const TRadarMessage& Answer = Command.Answer();
        TDecodeProgress Progress;
        if (Answer.Size >= 6 && Answer.Data[0] == ch && CINT24(&Answer.Data[1]) == offset &&
            DecodeSampleData(SampleInfo, Answer, Progress)) {
          Report(*this, Progress);
          Ok = true;
        } else {
          RetErr = errNoAck;  // an answer to another block, or refused
        }
      }
      offset += count;
    }
  }
  if (AbortFlag.load()) {
    RetErr = errAbort;
    Ok = false;
  }
  if (Ok) RetErr = RetErrBefore;
  ReportClosing(*this);
  return Ok;
}

bool TSportSensorCore::UploadSamples(const TSampleStoreInfo& SampleStoreInfo, std::int32_t& RetErr) {
  const std::int32_t Channels = SampleStoreInfo.NumChannels;
  const std::int32_t Samples = SampleStoreInfo.NumSamples;
  if (Channels < 0 || Channels > MAX_CHANNELS || Samples < 0 || Samples > MAX_SAMPLES ||
      SampleStoreInfo.Samples == nullptr) {
    RetErr = errZero;
    return false;
  }
  TLongOperation Long(*this, RetErr);
  if (!Long.Started()) return false;
  TCommand Command(Long, RetErr);
  if (!Command.Started()) return false;
  const std::int32_t RetErrBefore = RetErr;  // a success leaves it as it was, retries or not
  ClearAbortAndPause();
  Report(*this, "Sample Upload", 0, Samples);

  const TSamplesArray& Source = *SampleStoreInfo.Samples;
  bool Ok = true;
  for (std::int32_t ch = 0; ch < Channels && Ok && !AbortFlag.load(); ++ch) {
    for (std::int32_t offset = 0; offset < Samples && Ok && !AbortFlag.load();) {
      const std::int32_t count = std::min(Samples - offset, MAX_SAMPLE_BLOCK_SIZE);
      TRadarMessage& Tx = Command.Request(MSG_STORE_SAMPLE_DATA, static_cast<std::uint16_t>(6 + 2 * count));
      Tx.Data[0] = static_cast<std::uint8_t>(ch);
      set_INT24(&Tx.Data[1], offset);
      set_INT16(&Tx.Data[4], count);
      for (std::int32_t i = 0; i < count; ++i) set_INT16(&Tx.Data[6 + 2 * i], Source[ch][offset + i]);
      Ok = false;
      for (int attempt = 0; attempt < kTries && !Ok && !AbortFlag.load(); ++attempt)
        Ok = Command.Exchange(WAITING_FOR_ACK, STD_RESPONSE_TIME_MS);
      offset += count;
      {
        std::lock_guard<std::recursive_mutex> lock(CritSec);
        if (FOnStatus != nullptr) {
          ChannelText(StatusInfo.txt, ch + 1, Channels);
          StatusInfo.current = offset;
          FOnStatus(&StatusInfo, FTag);
        }
      }
    }
  }
  if (AbortFlag.load()) {
    RetErr = errAbort;
    Ok = false;
  }
  if (Ok) RetErr = RetErrBefore;
  ReportClosing(*this);
  return Ok;
}

bool TSportSensorCore::DownloadPrc(TPrcInfo& PrcInfo, std::int32_t& RetErr) {
  TLongOperation Long(*this, RetErr);
  if (!Long.Started()) return false;
  TCommand Command(Long, RetErr);
  if (!Command.Started()) return false;
  const std::int32_t RetErrBefore = RetErr;  // a success leaves it as it was, retries or not
  Command.Request(MSG_SAMPLE_INFO, 0);
  if (!Command.Exchange(WAITING_FOR_SAMPLE_INFO, STD_RESPONSE_TIME_MS)) return false;
  std::memset(&PrcInfo, 0, sizeof PrcInfo);
  TDecodeProgress Info;
  DecodePrcInfo(PrcInfo, Command.Answer(), Info);
  Report(*this, Info);

  // The device puts the number of track points into the Gain field.
  const std::int32_t Points = std::clamp<std::int32_t>(PrcInfo.Gain, 0, MAX_PRC_POINTS);
  // A download neither reads nor moves the realtime track's bookkeeping.
  std::int32_t Placed = 0;
  bool Incomplete = false;
  bool Ok = true;
  for (std::int32_t first = 0; first < Points && Ok;) {
    const std::int32_t n = std::min(Points - first, MAX_PRC_BLOCKS);
    TRadarMessage& Tx = Command.Request(MSG_GET_PRC, 3);
    Tx.Data[0] = static_cast<std::uint8_t>(first >> 8);
    Tx.Data[1] = static_cast<std::uint8_t>(first & 0xFF);
    Tx.Data[2] = static_cast<std::uint8_t>(n);
    Ok = false;
    for (int attempt = 0; attempt < kTries && !Ok; ++attempt) {
      if (!Command.Exchange(WAITING_FOR_PRC, STD_RESPONSE_TIME_MS)) continue;
      const TRadarMessage& Answer = Command.Answer();
      TDecodeProgress Progress;
      if (Answer.Size >= 3 && Answer.Data[0] * 256 + Answer.Data[1] == first &&
          DecodePrcData(PrcInfo, Answer, false, TRealtimeTrackState{Placed, Incomplete}, Progress)) {
        Report(*this, Progress);
        Ok = true;
      } else {
        RetErr = errNoAck;
      }
    }
    first += n;
  }
  if (Ok) RetErr = RetErrBefore;
  ReportClosing(*this);
  return Ok;
}

bool TSportSensorCore::DownloadClub(TClubPrcInfo& ClubInfo, std::int32_t& RetErr) {
  TLongOperation Long(*this, RetErr);
  if (!Long.Started()) return false;
  TCommand Command(Long, RetErr);
  if (!Command.Started()) return false;
  const std::int32_t RetErrBefore = RetErr;  // a success leaves it as it was, retries or not
  Command.Request(MSG_CLUB_RESULTS, 0);
  if (!Command.Exchange(WAITING_FOR_CLUB_INFO, STD_RESPONSE_TIME_MS)) return false;
  std::memset(&ClubInfo, 0, sizeof ClubInfo);
  TDecodeProgress Info;
  DecodeClubInfo(ClubInfo, Command.Answer(), Info);  // NumClubPrcPoints at most 80
  Report(*this, Info);

  const std::int32_t Points = std::clamp<std::int32_t>(ClubInfo.NumClubPrcPoints, 0, MAX_CLUB_PRC_POINTS);
  bool Ok = true;
  for (std::int32_t pt = 0; pt < Points && Ok;) {
    TRadarMessage& Tx = Command.Request(MSG_CLUB_PRC, 38);
    set_INT16(&Tx.Data[0], pt);
    set_INT16(&Tx.Data[36], MAX_CLUB_PRC_BLOCKS);  // points wanted
    Ok = false;
    for (int attempt = 0; attempt < kTries && !Ok; ++attempt) {
      if (!Command.Exchange(WAITING_FOR_CLUB_INFO, STD_RESPONSE_TIME_MS)) continue;
      const TRadarMessage& Answer = Command.Answer();
      // The club summary completes the same state: only points from pt count.
      if ((Answer.MsgType & 0x7F) == MSG_CLUB_PRC && Answer.Size >= 2 && CINT16(&Answer.Data[0]) == pt) {
        TDecodeProgress Progress;
        const int k = DecodeClubPrcData(ClubInfo, Answer, Progress);
        Report(*this, Progress);
        if (k >= 1) {
          pt += k;
          Ok = true;
          continue;
        }
      }
      RetErr = errNoAck;
    }
  }
  if (Ok) RetErr = RetErrBefore;
  ReportClosing(*this);
  return Ok;
}

}  // namespace sd
