// Tennis score packets: the input is one packet as received, replayed through
// librallimo's exports on a scorer for the packet's own court and on one for
// another court. The packet sits in a heap block of exactly its size, so an
// over-read reaches the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_check.h"
#include "rallimo.h"

namespace {

// Works out from the trimmed length alone whether the decoder must accept the input, then holds it
// to that answer. An accepted packet has its record and getters checked against fixed ranges and
// is decoded a second time, which must give the same record; a refused one must not reach the
// callback. The callback and the entry point share a call counter through the user value, so it is
// reset before the second decode. A last scorer, set to a different court, must refuse the same
// bytes and keep its record.
constexpr std::int32_t kMinPacket = RALLIMO_MIN_PACKET;
constexpr std::int32_t kMaxPacket = RALLIMO_MAX_PACKET;
constexpr std::size_t kCourtOffset = 302;

// The search stops at size, so a missing end mark gives false instead of a read past the buffer.
bool terminated(const char* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

struct CallbackCheck {
  TScoreHandle handle = nullptr;
  std::int32_t calls = 0;
};

// The call counter doubles as the next expected index: items must arrive as 0, 1, 2 and so on,
// without gaps, within one decode.
void SPORTDEVICE_CALL on_item(std::int32_t index, std::intptr_t user, const char* item, std::int32_t points_played,
                              std::int32_t point_winner, std::int32_t kind, std::int32_t server,
                              const TScoreRecord* record) {
  auto* check = reinterpret_cast<CallbackCheck*>(user);
  FUZZ_CHECK(index == check->calls);
  ++check->calls;
  FUZZ_CHECK(item != nullptr && terminated(item, 79));
  FUZZ_CHECK(points_played >= 0);
  FUZZ_CHECK(point_winner >= -1 && point_winner <= 1);
  FUZZ_CHECK(kind >= RALLIMO_POINT_KIND_NONE && kind <= RALLIMO_POINT_KIND_AWARDED);
  FUZZ_CHECK(server >= 0 && server <= 3);
  FUZZ_CHECK(record != nullptr && record->endMarker == 0xF0);
  // Getters are allowed inside the callback.
  char line[16];
  FUZZ_CHECK(GetScore(check->handle, 1, -1, line, sizeof line) == line && terminated(line, sizeof line));
  FUZZ_CHECK(GetPoints(check->handle, 1, -1, line, sizeof line) == line && terminated(line, sizeof line));
}

void check_record(const TScoreRecord& r) {
  FUZZ_CHECK(r.startMarker == 0xF7 && r.typeMarker == 0x62 && r.endMarker == 0xF0);
  FUZZ_CHECK(r.setNumber >= 1 && r.setNumber <= 5);
  FUZZ_CHECK(r.matchState >= 1 && r.matchState <= 11);
  FUZZ_CHECK(r.rotationIndex < 4);
  FUZZ_CHECK(r.checksum < 128);
  // 0x7D covers bits 0 and 2 to 6, so only 0x02 and 0x80 may be set: 0x82 passes, 0x04 fails.
  FUZZ_CHECK((r.flags & 0x7D) == 0);
  for (const auto& d : r.setDuration) FUZZ_CHECK(d[0] <= 23);
}

void check_getters(TScoreHandle h) {
  for (int full = 0; full < 2; ++full) {
    for (int side = -1; side < 2; ++side) {
      // Four bytes hold three characters and the end mark, so longer texts have to be cut; the
      // large buffer runs the same calls with more room.
      char small[4];
      char large[64];
      FUZZ_CHECK(GetScore(h, full, side, small, sizeof small) == small && terminated(small, sizeof small));
      FUZZ_CHECK(GetScore(h, full, side, large, sizeof large) == large && terminated(large, sizeof large));
      FUZZ_CHECK(GetPoints(h, full, side, small, sizeof small) == small && terminated(small, sizeof small));
      FUZZ_CHECK(GetPoints(h, full, side, large, sizeof large) == large && terminated(large, sizeof large));
    }
  }
  // The blocks run from -1 to 6 and no result is checked, so a bad access is all this loop can
  // reveal.
  for (std::int32_t block = -1; block <= 6; ++block) {
    TScoreRecord set{};
    ScoreReadSet(h, &set, block);
  }
  std::int32_t kind = 0;
  const std::int32_t winner = GetPointWinner(h, &kind);
  FUZZ_CHECK(winner >= -1 && winner <= 1);
  FUZZ_CHECK(kind >= RALLIMO_POINT_KIND_NONE && kind <= RALLIMO_POINT_KIND_AWARDED);
  const std::int32_t ks_server = GetKSServer(h, &kind);
  FUZZ_CHECK(ks_server >= -1 && ks_server <= 3);
  std::int32_t set = 0;
  const std::int32_t ks_set = GetKSSet(h, &set);
  FUZZ_CHECK(ks_set >= 0 && ks_set <= 5);
  FUZZ_CHECK(GetPointServer(h) >= -1 && GetPointServer(h) <= 3);
  for (const SdBool b : {IsSecondServe(h), WasSecondServe(h), IsTiebreak(h), IsNoAdv(h), IsMatchTiebreak(h)}) {
    FUZZ_CHECK(b == 0 || b == 1);
  }
  FUZZ_CHECK(GameDeucePoints(h) >= 0 && GameBreakPoints(h) >= 0);
  const std::int32_t result = GetResultType(h);
  FUZZ_CHECK(result >= RALLIMO_RESULT_IN_PROGRESS && result <= RALLIMO_RESULT_DECIDING_POINT);

  const TStatsTableShort* shorter = GetStatsData(h);
  FUZZ_CHECK(shorter != nullptr);
  // Cells are bound by reference and stay arrays, so sizeof gives the cell's full size, not a
  // pointer's.
  for (const auto& side : shorter->cells)
    for (const auto& block : side)
      for (const auto& cell : block) FUZZ_CHECK(terminated(cell, sizeof cell));
  const TStatsTable* full = GetStatsData2(h);
  FUZZ_CHECK(full != nullptr);
  for (const auto& side : full->cells)
    for (const auto& block : side)
      for (const auto& cell : block) FUZZ_CHECK(terminated(cell, sizeof cell));
}

// Owns one handle and deletes it at scope end; a copy would delete the same handle twice, hence no
// copying.
struct Scorer {
  TScoreHandle handle = CreateScoreObject();
  Scorer() { FUZZ_CHECK(handle != nullptr); }
  ~Scorer() { DeleteScoreObject(handle); }
  Scorer(const Scorer&) = delete;
  Scorer& operator=(const Scorer&) = delete;
  TScoreRecord record() const {
    // Cleared first, so a field that ScoreRead leaves alone cannot differ by chance in the memcmp
    // checks.
    TScoreRecord r{};
    std::int32_t server = 0;
    std::int32_t points = 0;
    ScoreRead(handle, &r, &server, &points);
    return r;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4 * static_cast<std::size_t>(kMaxPacket)) return 0;  // past the trailing zeros a host could send
  const auto length = static_cast<std::int32_t>(size);
  const auto packet = std::make_unique<std::uint8_t[]>(size);
  // An empty input may come with a null data pointer, which memcpy must not be given.
  if (size > 0) std::memcpy(packet.get(), data, size);

  // Trailing zeros do not count: a packet of kMinPacket bytes ending in a nonzero byte plus ten
  // zeros is still acceptable, while all zeros leave n at 0.
  std::int32_t n = length;
  while (n > 0 && data[n - 1] == 0) --n;
  const bool acceptable = n >= kMinPacket && n <= kMaxPacket;
  // The offset counts from 0, so n must be at least 303 for the byte to exist; at 302 the court is
  // 0.
  const std::int32_t court_byte = n > static_cast<std::int32_t>(kCourtOffset) ? data[kCourtOffset] : 0;

  // The packet's own court: decoded.
  Scorer own;
  ScorerSetCourt(own.handle, court_byte);
  auto stats = std::make_unique<TStatsTableShort>();
  SetStatsData(own.handle, stats.get());
  CallbackCheck callback_check{own.handle, 0};
  SetScoreCallback2(own.handle, on_item, reinterpret_cast<std::intptr_t>(&callback_check));
  char text[RALLIMO_MESSAGE_TEXT_SIZE];
  // Filled with a nonzero byte, so an end mark found later was written by the call.
  std::memset(text, 'x', sizeof text);
  // Gets the untrimmed length, so the decoder has to discount the trailing zeros itself.
  const std::int32_t decoded = DoScorePacket(own.handle, packet.get(), length, text);
  FUZZ_CHECK(decoded == (acceptable ? 1 : 0));
  FUZZ_CHECK(terminated(text, sizeof text));
  if (decoded == 1) {
    const TScoreRecord first = own.record();
    check_record(first);
    check_getters(own.handle);

    // The same packet again, through the sized form with a short buffer: the
    // same match, the text cut to fit.
    const std::int32_t text_size = 1 + length % 40;
    char cut[64];
    std::memset(cut, 'x', sizeof cut);
    callback_check.calls = 0;
    FUZZ_CHECK(DoScorePacket2(own.handle, packet.get(), length, cut, text_size) == 1);
    FUZZ_CHECK(terminated(cut, static_cast<std::size_t>(text_size)));
    FUZZ_CHECK(std::strncmp(cut, text, std::strlen(cut)) == 0);
    for (std::size_t i = static_cast<std::size_t>(text_size); i < sizeof cut; ++i) FUZZ_CHECK(cut[i] == 'x');
    const TScoreRecord again = own.record();
    FUZZ_CHECK(std::memcmp(&first, &again, sizeof first) == 0);
  } else {
    FUZZ_CHECK(callback_check.calls == 0);
  }

  // Another court: refused, and the scorer stays exactly as it was.
  Scorer other;
  // Read back from the scorer, so the choice below differs from the court actually stored: 1 gives
  // 2, anything else gives 1.
  const std::int32_t own_court = ScorerGetCourt(own.handle);
  ScorerSetCourt(other.handle, own_court == 1 ? 2 : 1);
  const TScoreRecord before = other.record();
  char other_text[RALLIMO_MESSAGE_TEXT_SIZE];
  std::memset(other_text, 'x', sizeof other_text);
  FUZZ_CHECK(DoScorePacket2(other.handle, packet.get(), length, other_text, sizeof other_text) == 0);
  FUZZ_CHECK(other_text[0] == '\0');
  const TScoreRecord after = other.record();
  FUZZ_CHECK(std::memcmp(&before, &after, sizeof before) == 0);
  return 0;
}
