// Scorers used on several threads at once, one scorer per thread: the handle
// table and the language pack loading are shared by all of them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "packet_builder.h"
#include "rallimo_library.h"

namespace rallimo_test {
namespace {

TEST(RallimoThreads, ScorersOnSeveralThreads) {
  const std::vector<std::uint8_t> packet = PacketBuilder().codes(games_for('A', 6) + "BBBB").build();
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        TScoreHandle h = api().CreateScoreObject();
        if (h == nullptr) {
          ++wrong;
          continue;
        }
        TScoreRecord r;
        if (api().DoScorePacket(h, packet.data(), static_cast<int32_t>(packet.size()), nullptr) != 1) ++wrong;
        api().ScoreRead(h, &r, nullptr, nullptr);
        if (r.setsWon[0] != 1 || r.games[1][1] != 1) ++wrong;
        api().DeleteScoreObject(h);
        if (api().ScorerGetCourt(h) != -1 && api().ScorerGetCourt(h) != 1) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The pack arrives while scorers on several threads keep asking for texts:
// the load and the retries are taken under one lock.
TEST(RallimoThreads, LanguagePackArrivesWhileTextsAreAskedFor) {
  static const LibraryCopy copy(Pack::kNone);
  const RallimoApi& lib = copy.api();
  const std::vector<std::uint8_t> packet = PacketBuilder().codes("AAAB").build();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::atomic<int> started{0};
  std::atomic<int> saw_text{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      TScoreHandle h = lib.CreateScoreObject();
      bool counted = false;
      while (std::chrono::steady_clock::now() < deadline) {
        char text[RALLIMO_MESSAGE_TEXT_SIZE];
        if (lib.DoScorePacket(h, packet.data(), static_cast<int32_t>(packet.size()), text) != 1) ++wrong;
        if (!counted) {
          counted = true;
          ++started;
        }
        if (std::strcmp(text, "[89:2]") == 0) break;
        if (text[0] != '\0') ++wrong;
      }
      if (std::chrono::steady_clock::now() < deadline) ++saw_text;
      lib.DeleteScoreObject(h);
    });
  }
  while (started.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  copy.add_pack(Pack::kProbe);
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(saw_text.load(), 4);
}

}  // namespace
}  // namespace rallimo_test
