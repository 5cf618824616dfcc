// The message text after a packet, read through a copy of the library whose
// language pack names each text and its arguments ("[45:%d:%s]" gives
// "[45:1:Orv]"), so every case shows which texts were chosen and filled.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

// One library copy, made on the first call, serves all tests in this file. Its entry points stay
// loaded until the process ends, so a scorer may keep the returned reference.
const RallimoApi& probe() {
  static const LibraryCopy copy(Pack::kProbe);
  return copy.api();
}

PacketBuilder singles_match() {
  PacketBuilder p;
  p.name(0, "Orvan").name(1, "Belmo");
  return p;
}

// The blanks and initials must not reach the texts: those expected for this match hold just
// "Orvan", "Belmo", "Tarsk" and "Quill" or their first letters. Fields 0 and 2 make up side A, 1
// and 3 side B.
PacketBuilder doubles_match() {
  PacketBuilder p;
  p.doubles().name(0, "  K.Orvan").name(2, "T.Belmo   ").name(1, "Tarsk").name(3, "R.Quill");
  return p;
}

std::string alternate_games(int each) { return repeat("AAAABBBB", each); }

// A null `codes` makes codes_of look the sequence up by `name`, so that name must match one of its
// branches exactly. `packet` is a function, which gives each run a fresh builder.
struct Case {
  const char* name;
  std::function<PacketBuilder()> packet;
  const char* codes;
  const char* expected;
};

// 36 codes that leave side A 5-4 ahead; "AAA" after it makes 40-0 and so three set points.
const std::string kSetOneAtFiveFour = games_for('A', 5) + games_for('B', 4);

// The situation text describes the score after the last code. AAAB is 40-15, two game points, but
// the double fault in AAABFF gives side B a point, so the single game point of 40-30 is expected,
// then three blanks and the fault text. FFFF holds two double faults, whereas the third F of FFF
// is a first fault again. In AAAAC the ace belongs to side B, which serves the second game.
const Case kCases[] = {
    {"GamePointAtFortyThirty", singles_match, "AAABB", "[88]"},
    {"TwoGamePointsAtFortyFifteen", singles_match, "AAAB", "[89:2]"},
    {"TwoBreakPointsAtFifteenForty", singles_match, "ABBB", "[43:2]"},
    {"NothingAtDeuce", singles_match, "AAABBB", ""},
    {"GamePointOnAdvantage", singles_match, "AAABBBA", "[88]"},
    {"BreakPointOnAdvantageReceiver", singles_match, "AAABBBB", "[42]"},
    {"NoAdvantageDeuceIsABreakPoint", [] { return singles_match().format('2'); }, "AAABBB", "[42]"},
    {"FaultF", singles_match, "F", "[44]"},
    {"FaultL", singles_match, "L", "[90]"},
    {"DoubleFaultSinglesAfterSituation", singles_match, "AAABFF", "[88]   [45:1:Orv]"},
    {"DoubleFaultLSingles", singles_match, "AAABFL", "[88]   [91:1:Orv]"},
    {"SecondDoubleFaultCounts", singles_match, "FFFF", "[45:2:Orv]"},
    {"FaultAfterDoubleFault", singles_match, "FFF", "[44]"},
    {"DoubleFaultDoubles", doubles_match, "AAABFF", "[88]   [50:Orv:1]"},
    {"DoubleFaultLDoubles", doubles_match, "FL", "[92:Orv:1]"},
    {"AceSingles", singles_match, "C", "[47:1:Orv]"},
    {"SecondServeAceSingles", singles_match, "CFC", "[46:2:Orv]"},
    {"AceDoubles", doubles_match, "C", "[51:Orv:1]"},
    {"SecondServeAceDoubles", doubles_match, "FC", "[52:Orv:1]"},
    {"AceBySideB", singles_match, "AAAAC", "[47:1:Bel]"},
    {"Let", singles_match, "AN", "[93]"},
    {"ShortNameWithBlank", [] { return PacketBuilder().name(0, "Ab Cdef").name(1, "Belmo"); }, "C", "[47:1:Ab C]"},
    {"SetPoints", singles_match, nullptr, "[73:3]"},
    {"MatchPoints", singles_match, nullptr, "[41:3]"},
    {"TiebreakSetPoint", singles_match, nullptr, "[72]"},
    {"TiebreakMatchPoint", singles_match, nullptr, "[40]"},
    {"MatchWonSingles", singles_match, nullptr, "[48:Orvan]"},
    {"DefaultToSideB", singles_match, nullptr, "[48:Belmo] [80]"},
    {"RetirementToSideADoubles", doubles_match, nullptr, "[49:Orvan / Belmo] [81]"},
    {"CommandTextAfterSituation", singles_match, nullptr, "[88] [96]"},
    {"ClosedAfterDecidingPoint", singles_match, nullptr, "[94]"},
    {"DecidingPointWonSaysNothing", singles_match, nullptr, ""},
    {"CommandN", singles_match, nullptr, "[75]"},
    {"CommandH", singles_match, nullptr, "[78]"},
};

// Codes of the cases that need more than a few letters.
std::string codes_of(const Case& c) {
  const std::string name = c.name;
  if (c.codes != nullptr) return c.codes;
  if (name == "SetPoints") return kSetOneAtFiveFour + "AAA";
  // Six games take set one 6-0, so at 5-4 and 40-0 in set two the three set points are match
  // points.
  if (name == "MatchPoints") return games_for('A', 6) + kSetOneAtFiveFour + "AAA";
  // Six rounds of one game each make 6-6. The eleven tie-break codes hold six B and five A, so
  // side B leads 6-5 and needs one more point.
  if (name == "TiebreakSetPoint") return alternate_games(6) + "BABABABABAB";
  if (name == "TiebreakMatchPoint") return games_for('B', 6) + alternate_games(6) + "BABABABABAB";
  if (name == "MatchWonSingles") return games_for('A', 12);
  // The selector letter must be byte 11 of the command, counted from 0 at '<': S is byte 1, nine
  // dots fill 2 to 10, and a length of 13 leaves no room for filler.
  if (name == "DefaultToSideB") return "A" + command("S.........D", 13);
  if (name == "RetirementToSideADoubles") return "AB" + command("S.........r", 13);
  if (name == "CommandTextAfterSituation") return "AAABB" + command("Z0", 12);
  if (name == "ClosedAfterDecidingPoint") return "A" + command("Z0", 12) + command("Z11", 12);
  if (name == "DecidingPointWonSaysNothing") return "A" + command("Z0", 12) + "B";
  if (name == "CommandN") return "AA" + command("S.........N", 13);
  if (name == "CommandH") return command("S.........h", 13);
  // ADD_FAILURE marks the test failed but lets it run on, so an empty sequence is returned for it
  // to finish with.
  ADD_FAILURE() << "no codes for " << name;
  return {};
}

class MessageText : public ::testing::TestWithParam<Case> {};

TEST_P(MessageText, NamesTheSituationAndTheLastCode) {
  const Case& c = GetParam();
  const Scorer s(1, probe());
  EXPECT_EQ(s.message(c.packet().codes(codes_of(c)).build()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageText, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Measurement {
  const char* text;
  std::uint8_t flag;
  const char* expected;
};

class MeasurementPiece : public ::testing::TestWithParam<Measurement> {};

TEST_P(MeasurementPiece, EndsTheMessageText) {
  const Measurement& m = GetParam();
  const Scorer s(1, probe());
  EXPECT_EQ(s.message(singles_match().set(308, m.flag).text(340, m.text).build()), m.expected);
  // After a situation text, three blanks apart.
  const std::string after = std::string("[89:2]") + (*m.expected != '\0' ? "   " : "") + m.expected;
  EXPECT_EQ(s.message(singles_match().set(308, m.flag).text(340, m.text).codes("AAAB").build()), after);
}

// The speed loses its fraction (299.5 gives 299); 25 and 300 suppress the whole piece, while 120
// and 299.5 pass. A unit is cut to nine letters, as in "kilometre", and no factor follows it then.
// A factor of 3.0 is dropped but the speed stays; "1,25" is read as 1 up to the comma.
INSTANTIATE_TEST_SUITE_P(Cases, MeasurementPiece,
                         ::testing::Values(Measurement{"185 km/h 1.25", '2', "185 km/h 1.25"},
                                           Measurement{"185 km/h 1.25", ' ', "185 km/h 1.25"},
                                           Measurement{"25 km/h", '2', ""},
                                           Measurement{"120 mph", '2', "120 mph"},
                                           Measurement{"120.9  mph   3.0", '2', "120 mph"},
                                           Measurement{"299.5 kmh 0.555", '2', "299 kmh 0.56"},
                                           Measurement{"300 km/h 1.25", '2', ""},
                                           Measurement{"150 kilometres 1.5", '2', "150 kilometre"},
                                           Measurement{"km/h 150", '2', ""},
                                           Measurement{"185 km/h 1,25", '2', "185 km/h 1.00"},  // "." only
                                           Measurement{"185 km/h 1.25", '1', ""}));

// The factor is the number nearest to the decimal text, written with two
// decimals as the C library's fixed format writes it (rounded from the binary
// value, ties on exact halves to even): every three-decimal factor in range.
TEST(MeasurementPiece, FactorIsWrittenAsTheFixedFormatWritesIt) {
  const Scorer s(1, probe());
  // 1.125 and 1.375 are exact in binary, so they are true halves and go to the even digit: 1.12
  // and 1.38. The double nearest to 0.565 lies just below it and gives 0.56; the one nearest to
  // 2.345 lies just above and gives 2.35.
  const struct {
    const char* factor;
    const char* written;
  } worked[] = {{"2.345", "2.35"}, {"1.125", "1.12"}, {"0.565", "0.56"}, {"1.375", "1.38"}, {"0.5051", "0.51"}};
  for (const auto& w : worked) {
    EXPECT_EQ(s.message(singles_match().set(308, '2').text(340, std::string("185 km/h ") + w.factor).build()),
              std::string("185 km/h ") + w.written)
        << w.factor;
  }
  int differing = 0;
  // Runs from 0.501 to 2.499, 1999 factors; 0.500 and 2.500 themselves stay out.
  for (int thousandths = 501; thousandths < 2500; ++thousandths) {
    char factor[16];
    std::snprintf(factor, sizeof factor, "%d.%03d", thousandths / 1000, thousandths % 1000);
    char expected[32];
    std::snprintf(expected, sizeof expected, "185 km/h %4.2f", std::strtod(factor, nullptr));
    const std::string got =
        s.message(singles_match().set(308, '2').text(340, std::string("185 km/h ") + factor).build());
    // Details are printed for the first five differences; the count goes on for the check after
    // the loop.
    if (got != expected && ++differing <= 5) ADD_FAILURE() << factor << ": " << got << " instead of " << expected;
  }
  EXPECT_EQ(differing, 0);
}

TEST(MessageText, DoublesNamesDropInitialsAndBlanks) {
  const Scorer s(1, probe());
  // Twelve straight games are two sets of 6-0, which ends the match, so the text names the winning
  // pair.
  EXPECT_EQ(s.message(doubles_match().codes(games_for('A', 12)).build()), "[49:Orvan / Belmo]");
  EXPECT_EQ(s.message(doubles_match().codes(games_for('B', 12)).build()), "[49:Tarsk / Quill]");
  // Player 2 (side B's first) serves the second game: its short name is Tar.
  EXPECT_EQ(s.message(doubles_match().codes("AAAAC").build()), "[51:Tar:1]");
}

}  // namespace
}  // namespace rallimo_test
