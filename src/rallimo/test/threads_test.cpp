// Scorers used on several threads at once, one scorer per thread: the handle
// table and the language pack loading are shared by all of them.
#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace rallimo_test
