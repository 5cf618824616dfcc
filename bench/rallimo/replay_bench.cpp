// Replay throughput of librallimo: a long five-set match packet (about 900
// code bytes) replayed again and again, with and without a callback.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rallimo.h"

namespace {

// Plays the games in turn while both sides still have some to win, then the rest for the side with
// more. For 4 and 6 that is four A-B pairs followed by two B games, so the set's winner also wins
// its last game.
std::string set_codes(int a, int b, const std::string& game_a, const std::string& game_b) {
  std::string codes;
  const int pairs = a < b ? a : b;
  for (int i = 0; i < pairs; ++i) codes += game_a + game_b;
  for (int i = pairs; i < a; ++i) codes += game_a;
  for (int i = pairs; i < b; ++i) codes += game_b;
  return codes;
}

// A five-set match with long deuce games, faults, lets and two tie-breaks.
std::vector<std::uint8_t> long_match_packet(std::size_t* code_count) {
  const std::string game_a = "AFBABNABABNABAA";  // side A wins after three deuces
  const std::string game_b = "BFABANBABANBABB";  // side B the same
  // Side A takes the sets 7-6, 6-4 and 7-5, side B takes 4-6 and 6-7, so the match needs all five.
  // The tie-break strings hold 7-5 for A and 3-7 for B. The 56 games of 15 codes plus 12 and 10
  // tie-break codes make 862.
  std::string codes = set_codes(6, 6, game_a, game_b) + "ABABABABABAA" + set_codes(4, 6, game_a, game_b) +
                      set_codes(6, 6, game_a, game_b) + "ABABABBBBB" + set_codes(6, 4, game_a, game_b) +
                      set_codes(7, 5, game_a, game_b);
  // The first 401 bytes are the fixed part, blank except for the bytes set below; the codes follow
  // from offset 401.
  std::vector<std::uint8_t> packet(401, ' ');
  packet[206] = '5';
  packet[207] = '1';
  packet[208] = '1';
  packet[211] = '1';
  packet[302] = '1';
  packet.insert(packet.end(), codes.begin(), codes.end());
  *code_count = codes.size();
  return packet;
}

void SPORTDEVICE_CALL count_callback(int32_t, intptr_t user, const char*, int32_t, int32_t, int32_t, int32_t,
                                     const TScoreRecord*) {
  // `user` carries the address of the counter in replay(), which must live until the scorer is
  // deleted. The callback does nothing else, so its run shows mainly the cost of calling it.
  ++*reinterpret_cast<std::int64_t*>(user);
}

// One scorer serves all iterations, so each packet is replayed on an object that has already been
// through the same match.
void replay(benchmark::State& state, bool with_callback) {
  std::size_t codes = 0;
  const std::vector<std::uint8_t> packet = long_match_packet(&codes);
  TScoreHandle scorer = CreateScoreObject();
  std::int64_t calls = 0;
  if (with_callback) SetScoreCallback2(scorer, count_callback, reinterpret_cast<intptr_t>(&calls));
  for (auto _ : state) {
    benchmark::DoNotOptimize(DoScorePacket(scorer, packet.data(), static_cast<int32_t>(packet.size()), nullptr));
  }
  TScoreRecord r;
  // The outcome is checked once, after the timed loop, so the check costs nothing in the figures.
  ScoreRead(scorer, &r, nullptr, nullptr);
  if (r.matchState != 6) state.SkipWithError("the match did not end as built");
  DeleteScoreObject(scorer);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(codes));
  state.counters["codes"] = static_cast<double>(codes);
  state.counters["packets/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // A rate counter divides by the elapsed time and kInvert turns the result over, giving seconds
  // per code instead of codes per second.
  state.counters["s/code"] = benchmark::Counter(static_cast<double>(state.iterations() * codes),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReplayLongMatch(benchmark::State& state) { replay(state, false); }
void BM_ReplayLongMatchWithCallback(benchmark::State& state) { replay(state, true); }

BENCHMARK(BM_ReplayLongMatch);
BENCHMARK(BM_ReplayLongMatchWithCallback);

}  // namespace

BENCHMARK_MAIN();
