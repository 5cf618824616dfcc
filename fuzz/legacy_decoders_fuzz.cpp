// Legacy library decoders: the input becomes one received message and every
// decoder runs on it; blocks must land inside their records. As for the newer
// decoders, each input runs with the bytes past Size zero and again with them
// filled, and both runs must write the same records.
//
// Input: control byte, then the payload. Control bit 6 halves Size (the rest
// of the payload then lies past it), bit 7 declares a Size above 512.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_check.h"
#include "kelbry/legacy_decoders.h"

namespace {

namespace legacy = sd::kelbry;

struct Records {
  TFlightResults shot;
  TPrcInfoHeader header;
  TPrcInfo prc;
  TClubPrcInfo club;
  TKelbryInfo info;
  legacy::BlockPlace sample_place;
  legacy::BlockPlace prc_place;
  legacy::BlockPlace club_place;
  bool sample_block;
  bool prc_block;
  bool club_point;
};

void run_all(Records& r, TSampleInfo& samples, const TRadarMessage& m) {
  std::memset(static_cast<void*>(&r), 0, sizeof r);  // padding too: the records are compared bytewise
  legacy::decode_shot(r.shot, m, T3DPoint{0.5f, 1.0f, -2.0f});
  legacy::decode_sample_info(r.header, m);
  legacy::decode_sample_info(r.prc, m);
  legacy::decode_sample_info(samples, m);

  r.sample_block = legacy::decode_sample_block(samples, m, r.sample_place);
  if (r.sample_block) {
    FUZZ_CHECK(r.sample_place.channel >= 0 && r.sample_place.channel < legacy::kSampleChannels);
    FUZZ_CHECK(r.sample_place.count >= 0 && r.sample_place.count <= legacy::kSamplesPerBlock);
    FUZZ_CHECK(r.sample_place.first >= 0 && r.sample_place.first + r.sample_place.count <= MAX_SAMPLES);
    FUZZ_CHECK(6 + 2 * static_cast<std::size_t>(r.sample_place.count) <=
               std::max<std::size_t>(std::min<std::size_t>(m.Size, MAX_MSG_DATA), 6));
  } else {
    FUZZ_CHECK(r.sample_place.count == 0);
  }

  r.prc_block = legacy::decode_prc_block(r.prc, m, r.prc_place);
  if (r.prc_block) {
    FUZZ_CHECK(r.prc_place.count >= 0 && r.prc_place.count <= legacy::kPrcPointsPerBlock);
    FUZZ_CHECK(r.prc_place.first >= 0 && r.prc_place.first + r.prc_place.count <= legacy::kPrcPoints);
  } else {
    FUZZ_CHECK(r.prc_place.count == 0);
  }

  legacy::decode_club_info(r.club, m);
  FUZZ_CHECK(r.club.NumClubPrcPoints >= 0 && r.club.NumClubPrcPoints <= legacy::kClubPoints);
  r.club_point = legacy::decode_club_point(r.club, m, r.club_place);
  FUZZ_CHECK(r.club_place.count == (r.club_point ? 1 : 0));
  if (r.club_point) FUZZ_CHECK(r.club_place.first >= 0 && r.club_place.first < legacy::kClubPoints);

  legacy::decode_device_info(r.info, m);  // date and time are fixed 16-byte fields, not texts
}

struct SampleRecords {
  std::unique_ptr<TSampleInfo> zero_tail = std::make_unique<TSampleInfo>();
  std::unique_ptr<TSampleInfo> filled_tail = std::make_unique<TSampleInfo>();
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SampleRecords samples;
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const std::size_t payload_size = std::min<std::size_t>(size - 1, MAX_MSG_DATA);

  auto zero_tail = std::make_unique<TRadarMessage>();
  std::memset(zero_tail.get(), 0, sizeof(TRadarMessage));
  zero_tail->MsgType = MSG_GET_PRC | IS_DATA;
  std::memcpy(zero_tail->Data, data + 1, payload_size);
  std::size_t declared = payload_size;
  if ((control & 0x40) != 0) declared /= 2;
  if ((control & 0x80) != 0) declared = MAX_MSG_DATA + 1 + 500u * (control & 0x3F);
  zero_tail->Size = static_cast<std::uint16_t>(declared);
  const std::size_t valid = std::min<std::size_t>(declared, MAX_MSG_DATA);
  auto filled_tail = std::make_unique<TRadarMessage>(*zero_tail);
  std::memset(zero_tail->Data + valid, 0, MAX_MSG_DATA - valid);
  for (std::size_t i = std::max(valid, payload_size); i < MAX_MSG_DATA; ++i) filled_tail->Data[i] = static_cast<std::uint8_t>(0x5A ^ i);

  auto a = std::make_unique<Records>();
  auto b = std::make_unique<Records>();
  run_all(*a, *samples.zero_tail, *zero_tail);
  run_all(*b, *samples.filled_tail, *filled_tail);
  // Records holds bools and padding: compare the parts field by field where needed.
  FUZZ_CHECK(std::memcmp(&a->shot, &b->shot, sizeof a->shot) == 0);
  FUZZ_CHECK(std::memcmp(&a->header, &b->header, sizeof a->header) == 0);
  FUZZ_CHECK(std::memcmp(&a->prc, &b->prc, sizeof a->prc) == 0);
  FUZZ_CHECK(std::memcmp(&a->club, &b->club, sizeof a->club) == 0);
  FUZZ_CHECK(std::memcmp(&a->info, &b->info, sizeof a->info) == 0);
  FUZZ_CHECK(a->sample_block == b->sample_block && a->prc_block == b->prc_block && a->club_point == b->club_point);
  FUZZ_CHECK(std::memcmp(samples.zero_tail.get(), samples.filled_tail.get(), sizeof(TPrcInfoHeader)) == 0);
  if (a->sample_block) {
    const legacy::BlockPlace& place = a->sample_place;
    FUZZ_CHECK(place.channel == b->sample_place.channel && place.first == b->sample_place.first &&
               place.count == b->sample_place.count);
    std::int32_t* const x = samples.zero_tail->Samples[place.channel] + place.first;
    std::int32_t* const y = samples.filled_tail->Samples[place.channel] + place.first;
    const std::size_t bytes = sizeof(std::int32_t) * static_cast<std::size_t>(place.count);
    FUZZ_CHECK(std::memcmp(x, y, bytes) == 0);
    std::memset(x, 0, bytes);
    std::memset(y, 0, bytes);
  }
  return 0;
}
