// The language pack: the English libParlora.so itself, and librallimo with
// its pack absent, arriving later, and replaced by one with hostile texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packet_builder.h"
#include "platform/dynamic_library.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

using LoadString = int (*)(unsigned, char*, int);

// Tests the language pack on its own and through the library. The English pack is opened once and
// its load function called directly, to compare each text's conversions with the arguments it is
// given. Other tests use library copies with no pack, a pack added later, or a pack of hostile
// texts, and compare the finished message. The last test covers the variant of DoScorePacket that
// takes the buffer's size.
LoadString english_load_string() {
  static sd::platform::DynamicLibrary* const pack = [] {
    // The pack is not closed again, because the function pointer returned below is valid only
    // while the library stays loaded.
    auto* l = new sd::platform::DynamicLibrary;
    EXPECT_TRUE(l->open(pack_path(Pack::kEnglish))) << l->error();
    return l;
  }();
  return reinterpret_cast<LoadString>(pack->symbol("ParloraLoadString"));
}

// The conversions of a text in order ("ds" for "%d ... %s"); "?" for any other.
std::string conversions(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    const char c = i + 1 < text.size() ? text[i + 1] : '\0';
    out.push_back(c == 'd' || c == 's' ? c : '?');
    // Skips the character after the percent sign, so that "%%" is counted once and its second half
    // does not start another conversion.
    ++i;
  }
  return out;
}

TEST(EnglishPack, EveryTextWithTheArgumentsItIsGiven) {
  const LoadString load = english_load_string();
  ASSERT_NE(load, nullptr);
  // The arguments column lists what the library supplies, in order: d for a number and s for a
  // text. A translation that swaps or adds conversions fails here.
  const struct {
    unsigned id;
    const char* arguments;
  } kIds[] = {{40, ""},   {41, "d"},  {42, ""},   {43, "d"},  {44, ""},   {45, "ds"}, {46, "ds"}, {47, "ds"},
              {48, "s"},  {49, "s"},  {50, "sd"}, {51, "sd"}, {52, "sd"}, {72, ""},   {73, "d"},  {75, ""},
              {76, ""},   {77, ""},   {78, ""},   {80, ""},   {81, ""},   {88, ""},   {89, "d"},  {90, ""},
              {91, "ds"}, {92, "sd"}, {93, ""},   {94, ""},   {96, ""}};
  for (const auto& t : kIds) {
    char text[128];
    const int n = load(t.id, text, sizeof text);
    EXPECT_GT(n, 0) << t.id;
    EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(text)) << t.id;
    EXPECT_EQ(conversions(text), t.arguments) << t.id << ": " << text;
  }
}

TEST(EnglishPack, LoadsLikeAStringResource) {
  const LoadString load = english_load_string();
  ASSERT_NE(load, nullptr);
  char text[8] = "junk";
  EXPECT_EQ(load(999, text, sizeof text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(load(93, text, sizeof text), 3);
  EXPECT_STREQ(text, "Let");
  // A size of 5 leaves room for four characters and the terminator, so "Game point" is cut to
  // "Game". A size of 1 holds the terminator alone and returns 0.
  EXPECT_EQ(load(88, text, 5), 4) << "at most size - 1 characters";
  EXPECT_STREQ(text, "Game");
  EXPECT_EQ(load(88, text, 1), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(load(88, nullptr, 8), 0);
  EXPECT_EQ(load(88, text, 0), 0);
}

TEST(LanguagePack, EnglishBesideTheBuiltLibrary) {
  const Scorer s;
  EXPECT_EQ(s.message(PacketBuilder().codes("AAAB").build()), "2 game points");
  EXPECT_EQ(s.message(PacketBuilder().name(1, "Belmo").codes("A" + command("S.........D", 13)).build()),
            "Game, set and match Belmo by default");
}

TEST(LanguagePack, AbsentLeavesThePiecesEmpty) {
  static const LibraryCopy copy(Pack::kNone);
  const Scorer s(1, copy.api());
  EXPECT_EQ(s.message(PacketBuilder().codes("AAABFF").build()), "");
  // The speed text comes from the packet and not from the pack, so it is shown alone, with no
  // separator before it.
  EXPECT_EQ(s.message(PacketBuilder().codes("AAAB").set(308, '2').text(340, "185 km/h 1.25").build()),
            "185 km/h 1.25");
  EXPECT_EQ(s.points(0, 0), "40-15") << "decoding does not depend on the pack";
  EXPECT_EQ(s.score(0, 0), "0/0");
}

TEST(LanguagePack, LookedForAgainUntilItArrives) {
  static const LibraryCopy copy(Pack::kNone);
  const Scorer s(1, copy.api());
  const auto packet = PacketBuilder().codes("AAAB").build();
  // This call has to come before the pack is added: it makes the library look for the pack and
  // fail. The second message then shows that the failure was not remembered.
  EXPECT_EQ(s.message(packet), "");
  copy.add_pack(Pack::kProbe);
  // Three points to one leave two game points, so text 89 is given the number 2.
  EXPECT_EQ(s.message(packet), "[89:2]");
}

struct Hostile {
  const char* name;
  PacketBuilder packet;
  std::string expected;
};

class HostileTexts : public ::testing::TestWithParam<Hostile> {};

// As long as the longest texts of the hostile pack, 127 characters, which just fit a 128-byte
// buffer with their terminator.
const std::string kX127(127, 'x');

TEST_P(HostileTexts, AreNeverFormatStrings) {
  static const LibraryCopy copy(Pack::kHostile);
  const Hostile& h = GetParam();
  const Scorer s(1, copy.api());
  // The host's buffer sits between guard bytes that must stay untouched.
  std::vector<char> guarded(RALLIMO_MESSAGE_TEXT_SIZE + 64, 'g');
  // 32 guard bytes lie on each side of the message. DoScorePacket is not told a size, so the host
  // has to provide the full RALLIMO_MESSAGE_TEXT_SIZE.
  char* text = guarded.data() + 32;
  const std::vector<std::uint8_t> packet = h.packet.build();
  ASSERT_EQ(copy.api().DoScorePacket(s.handle(), packet.data(), static_cast<int32_t>(packet.size()), text), 1);
  EXPECT_EQ(std::string(text), h.expected);
  for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(guarded[i], 'g');
  for (std::size_t i = 32 + RALLIMO_MESSAGE_TEXT_SIZE; i < guarded.size(); ++i) EXPECT_EQ(guarded[i], 'g');
}

PacketBuilder codes(const std::string& c) { return PacketBuilder().name(0, "Orvan").name(1, "Belmo").codes(c); }

// Expected texts follow from simple substitution: %d and %s take the next argument or become
// empty, "%%" becomes one percent sign, and anything else is copied. Thus "%d%%%5d%" with 2 gives
// "2%%5d%". The ace text uses up 1 and "Orv", leaves two conversions empty, and keeps %n and %x as
// they are. The longest case is 5 + 125 + 1 + 127 = 258 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileTexts,
    ::testing::Values(
        Hostile{"PercentN", codes("AAABB"), "%n"},
        Hostile{"MoreConversionsThanArguments", codes("AAAB"), "2"},
        Hostile{"WidthsAndStrayPercents", codes("ABBB"), "2%%5d%"},
        Hostile{"MixedAndUnknownConversions", codes("C"), "1 Orv   %n %x %"},
        Hostile{"MissingTextKeepsTheSeparator", codes("AAABBF"), "%n   "},
        Hostile{"FailedTextIsEmpty", codes("AN"), ""},
        Hostile{"LongTextsWithNameAndCommand", codes("A" + command("S.........D", 13)),
                "Belmo" + std::string(125, 'x') + " " + kX127},
        Hostile{"UnterminatedAnswerIsCut", codes("A" + command("S.........R", 13)),
                "Belmo" + std::string(125, 'x') + " " + std::string(127, 'r')},
        Hostile{"OnlyConversions", codes("AAABB" + command("Z0", 12)), "%n x"},
        Hostile{"AllPiecesAtOnce", codes("AAABB" + command("Z0", 12)).set(308, '2').text(340, "185 km/h 1.25"),
                "%n x   185 km/h 1.25"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageTextBuffer, LengthTakingVariantCutsAndTerminates) {
  const Scorer s;
  const auto packet = PacketBuilder().codes("AAAB").build();
  const auto feed = [&](char* text, int size) {
    return s.library().DoScorePacket2(s.handle(), packet.data(), static_cast<int32_t>(packet.size()), text, size);
  };
  char text[32];
  std::memset(text, 'g', sizeof text);
  // Size 6 gives five characters and a terminator in text[5], so text[6] still holds the fill.
  EXPECT_EQ(feed(text, 6), 1);
  EXPECT_STREQ(text, "2 gam");
  EXPECT_EQ(text[6], 'g');
  std::memset(text, 'g', sizeof text);
  // A missing, empty or negative-sized buffer does not make the packet fail: it is scored and
  // returns 1, only without a message.
  EXPECT_EQ(feed(text, 0), 1);
  EXPECT_EQ(feed(text, -4), 1);
  EXPECT_EQ(text[0], 'g') << "no room: nothing written";
  EXPECT_EQ(feed(text, 1), 1);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(feed(nullptr, 32), 1);
  EXPECT_EQ(feed(text, sizeof text), 1);
  EXPECT_STREQ(text, "2 game points");
  EXPECT_EQ(s.library().DoScorePacket2(nullptr, packet.data(), static_cast<int32_t>(packet.size()), text, 32), 0);
}

}  // namespace
}  // namespace rallimo_test
