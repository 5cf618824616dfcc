// Packet replay: check and take in a packet, rebuild the match from its first
// code, act on commands and report every code or command to the callback.
#include <cstring>

#include "rallimo/scorer.h"

namespace Ostrel::Tennis {
namespace {

// Further characters of a longer command are dropped from the item text, but still go through
// score_code.
constexpr int kMaxItemLength = 78;
constexpr int kMinCommandLength = 11;      // shorter commands are reported and ignored
constexpr int kMinTiebreakCommandLength = 15;

// One pointer per thread, naming the innermost replay running on it.
thread_local const TScorerImpl* t_replaying = nullptr;

// The first two bytes are the tens and units, so '4' and '7' give 47. The third adds nothing to
// the value, but below '0' it makes the result 0.
std::uint8_t header_number(const std::uint8_t* b) {
  if (b[0] < '0' || b[2] < '0') return 0;
  return static_cast<std::uint8_t>(10 * (b[0] - '0') + (b[1] - '0'));
}

// Holds the scorer alive and marks the replay for its whole duration, so that
// a callback may delete the scorer's handle.
class ReplayScope {
 public:
  // outer_ saves the previous pointer before the body overwrites it, so a callback that replays
  // another scorer restores this one when it finishes.
  explicit ReplayScope(TScorerImpl& scorer, bool& replaying) : scorer_(scorer), replaying_(replaying), outer_(t_replaying) {
    scorer_.AddRef();
    replaying_ = true;
    t_replaying = &scorer_;
  }
  ~ReplayScope() {
    t_replaying = outer_;
    // replaying_ refers to a member of the scorer, so it must be cleared before Release.
    replaying_ = false;
    scorer_.Release();  // may free the scorer: nothing touches it afterwards
  }
  ReplayScope(const ReplayScope&) = delete;
  ReplayScope& operator=(const ReplayScope&) = delete;

 private:
  TScorerImpl& scorer_;
  bool& replaying_;
  const TScorerImpl* outer_;
};

}  // namespace

const TScorerImpl* TScorerImpl::current_replay() { return t_replaying; }

// Returns the match to its start before the codes are replayed. The header must already be in
// place, since the record is filled from it. Totals such as pointsPlayed are cleared by
// DoScorePacket instead.
void TScorerImpl::reset_match(std::int32_t mapped_court, std::int32_t length) {
  server = 0;
  faultPending = 0;
  currentSet = 1;
  pointWinner = -1;
  pointKind = PointKindNone;
  keystrokeKind = PointKindNone;
  keystrokeServer = -1;
  keystrokeSet = 0;
  secondServePoint = 0;
  gameDeuces = 0;
  gameBreakPoints = 0;
  resultType = ResultInProgress;
  decidingPoint = 0;
  tiebreakEveryGame = 0;
  breakPointPending = 0;
  breakPointSide = 0;
  inCommand = 0;
  packetLength = length;
  lastCodeOffset = -1;
  commandTextCount = 0;
  std::memset(itemText.data(), 0, itemText.size());
  itemLength = 0;

  derive_rules();
  select_set_block();

  record = TScoreRecord{};
  const auto court_byte = static_cast<std::uint8_t>(mapped_court);
  record.startMarker = kStartMarker;
  record.court = court_byte;
  record.courtCopy = court_byte;
  record.typeMarker = kTypeMarker;
  for (int i = 0; i < 4; ++i) record.headerBytes5to8[i] = header_byte(packet::kHeaderBytes5to8 + i);
  record.headerByte9 = header_byte(packet::kHeaderByte9);
  record.setNumber = 1;
  record.matchState = 1;
  record.endMarker = kEndMarker;
  for (int i = 0; i < 3; ++i) {
    // The header array starts at packet byte 1, hence the subtraction: for i = 1 the index is 213
    // + 3 - 1 = 215, which is packet byte 216.
    record.headerNumbers[i] = header_number(&header[static_cast<std::size_t>(packet::kHeaderNumber1 + 3 * i - packet::kHeaderFirst)]);
  }
  record.serveOrder = header_byte(packet::kMatchType) == '1' ? kSinglesServeOrder : kDoublesServeOrder;
}

std::int32_t TScorerImpl::DoScorePacket(const std::uint8_t* packet, std::int32_t length, char* text) {
  return DoScorePacket(packet, length, text, RALLIMO_MESSAGE_TEXT_SIZE);
}

std::int32_t TScorerImpl::DoScorePacket(const std::uint8_t* packet, std::int32_t length, char* text,
                                        std::size_t text_size) {
  // Size 0 leaves no room even for the terminator, so it has to be handled before text[0] is
  // written.
  if (text_size == 0) text = nullptr;
  if (text != nullptr) text[0] = '\0';
  // The replaying test refuses a callback that feeds the same scorer again, which would overwrite
  // the buffers this replay is reading.
  if (packet == nullptr || replaying) return 0;
  // Trailing zero bytes are padding: a 2000-byte buffer whose last nonzero byte is at offset 450
  // counts as 451 bytes. A zero or negative length fails the minimum check below.
  std::int32_t n = length;
  while (n > 0 && packet[n - 1] == 0) --n;
  if (n < packet::kMinLength || n > packet::kMaxLength) return 0;
  // The court is checked before anything is taken in: a packet for another
  // court leaves this scorer exactly as it was.
  const std::int32_t packet_court = packet::map_court(n > packet::kCourt ? packet[packet::kCourt] : 0);
  // A packet too short to hold byte 302 counts as court 0.
  if (packet_court != court) return 0;

  ReplayScope scope(*this, replaying);

  // Each accepted packet is replayed from its first code, so totals left from the previous packet
  // would be counted twice.
  returnFirstServeWon.fill(0);
  serviceGames.fill(0);
  secondServeAces.fill(0);
  for (auto& block : setRecords) *block = TScoreRecord{};
  for (auto& block : wideCounters) block.fill(0);
  pointsPlayed = 0;
  lastPointServer = -1;

  // One past the last header byte present, at most 401. A 150-byte packet supplies bytes 1 to 149
  // and the rest of the header stays zero.
  const auto header_end = static_cast<std::size_t>(n < packet::kHeaderFirst + packet::kHeaderSize ? n : packet::kHeaderFirst + packet::kHeaderSize);
  header.fill(0);
  if (header_end > static_cast<std::size_t>(packet::kHeaderFirst)) {
    std::memcpy(header.data(), packet + packet::kHeaderFirst, header_end - packet::kHeaderFirst);
  }
  build_display_names(header, names);
  // The codes are read from this copy, so a callback may change the caller's packet without
  // disturbing the replay. The kMaxLength check above keeps n within the buffer.
  std::memcpy(packetBuffer.get(), packet, static_cast<std::size_t>(n));

  const std::uint8_t first_server_byte = header_byte(packet::kFirstServer);
  // '1' to '4' become 0 to 3; any other byte falls back to 0.
  firstServer = first_server_byte >= '1' && first_server_byte <= '4' ? static_cast<std::uint8_t>(first_server_byte - '1') : 0;
  reset_match(packet_court, n);
  // Has to follow reset_match, which sets server back to 0.
  if (firstServer != 0) next_server();  // side B's first player serves the first game

  const std::uint8_t* codes = packetBuffer.get();
  std::int32_t callback_index = 0;
  // A matchState of 6 or more ends the replay, so codes after the result are ignored. A packet
  // with no codes skips the loop and is still accepted.
  for (std::int32_t i = packet::kFirstCode; i < n && record.matchState < 6; ++i) {
    const std::uint8_t c = codes[i];
    lastCodeOffset = i;
    if (itemLength < kMaxItemLength) itemText[static_cast<std::size_t>(itemLength++)] = static_cast<char>(c);
    commandTextCount = 0;
    if (c == packet::kCommandOpener) inCommand = 1;
    score_code(c);
    if (c == packet::kCommandCloser) {
      inCommand = 0;
      // The length includes both brackets. A lone '>' has length 1, so it is reported but not
      // acted on.
      if (itemLength >= kMinCommandLength) act_on_command();
    } else if (inCommand == 1) {
      continue;  // the command goes on: no callback yet, the item keeps growing
    }
    // Tested anew for each item because delete_handle clears the callback in the middle of a
    // replay.
    if (callback != nullptr) {
      // The item text is wiped after the call and the record keeps changing, so a callback must
      // copy what it wants to keep.
      callback(callback_index, callbackUser, itemText.data(), pointsPlayed, pointWinner, keystrokeKind, server,
               &record);
      ++callback_index;
    }
    if (itemLength == 1) {
      itemText[0] = '\0';
    } else {
      std::memset(itemText.data(), 0, static_cast<std::size_t>(itemLength));
    }
    itemLength = 0;
  }

  // Summed after the last code, when the record has its final scores. The remainder keeps the
  // result in 0 to 127: a sum of 300 gives 44.
  std::uint32_t sum = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  for (std::size_t k = 0; k < kChecksummedBytes; ++k) sum += bytes[k];
  record.checksum = static_cast<std::uint8_t>(sum % 128);

  if (statsEnabled && statsTable) fill_stats_table();
  if (text != nullptr) compose_message_text(text, text_size);
  fill_set_durations();
  return 1;
}

void TScorerImpl::add_command_text(int id) {
  // Ids beyond kMaxCommandTexts are dropped.
  if (commandTextCount < kMaxCommandTexts) commandTexts[static_cast<std::size_t>(commandTextCount++)] = id;
}

// The command is the item text, from its opener at position 0 to its closer.
// A selector counts only where it lies inside the command's own text.
void TScorerImpl::act_on_command() {
  // A position past the item reads as 0, which matches no selector.
  const auto at = [this](int position) -> std::uint8_t {
    return position < itemLength ? static_cast<std::uint8_t>(itemText[static_cast<std::size_t>(position)]) : 0;
  };
  const auto award = [this](int side, std::int32_t result, int text_id) {
    // Gives 8 or 9, which also ends the replay loop.
    record.matchState = static_cast<std::uint8_t>(8 + side);
    pointWinner = side;
    keystrokeKind = PointKindAwarded;
    resultType = result;
    add_command_text(text_id);
  };

  if (at(1) == 'S') {
    // Upper case D and R award the match to side 1, lower case to side 0. An 11-character command
    // ends at position 10, so it selects nothing here.
    switch (at(11)) {
      case 'D': award(1, ResultDefault, 80); break;
      case 'R': award(1, ResultRetired, 81); break;
      case 'd': award(0, ResultDefault, 80); break;
      case 'r': award(0, ResultRetired, 81); break;
      case 'H': case 'h': add_command_text(78); break;
      case 'K': add_command_text(76); break;
      case 'N': add_command_text(75); break;
      case 'O': add_command_text(77); break;
      default: break;
    }
    return;
  }
  if (at(1) != 'Z') return;
  if (at(2) == '0') {
    decidingPoint = 1;
    // Both sides are counted, since either can win the match on this point.
    count(&TScoreRecord::matchPoints, 0);
    count(&TScoreRecord::matchPoints, 1);
    add_command_text(96);
  } else if (at(2) == '1' && (at(3) == '1' || at(3) == '2')) {
    const int side = at(3) - '1';
    pointWinner = side;
    // The digit '2' means side 1, giving state 7, or 11 once a deciding point was announced.
    record.matchState = static_cast<std::uint8_t>((decidingPoint == 1 ? 10 : 6) + side);
    if (resultType == ResultInProgress) resultType = decidingPoint == 1 ? ResultDecidingPoint : ResultCompleted;
    if (decidingPoint == 1) add_command_text(94);
  } else if (at(2) == '2' && itemLength >= kMinTiebreakCommandLength) {
    record.flags |= kFlagTiebreak;
    tiebreakEveryGame = 1;
    record.tiebreakRotationIndex = record.rotationIndex;
    record.gamePoints[0] = record.gamePoints[1] = 0;
  }
}

}  // namespace Ostrel::Tennis
