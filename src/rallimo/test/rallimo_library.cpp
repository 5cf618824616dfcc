#include "rallimo_library.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/dynamic_library.h"

namespace rallimo_test {
namespace {

struct Loaded {
  sd::platform::DynamicLibrary library;
  RallimoApi api{};
  std::vector<std::string> missing;
};

template <typename Function>
void bind(Loaded& l, Function& slot, const char* name) {
  slot = reinterpret_cast<Function>(l.library.symbol(name));
  if (slot == nullptr) l.missing.emplace_back(name);
}

Loaded& loaded() {
  static Loaded* const instance = [] {
    auto* l = new Loaded;
    if (!l->library.open(RALLIMO_LIBRARY_PATH)) {
      std::fprintf(stderr, "cannot load %s: %s\n", RALLIMO_LIBRARY_PATH, l->library.error().c_str());
      std::abort();
    }
    RallimoApi& a = l->api;
#define RALLIMO_BIND(name) bind(*l, a.name, #name)
    RALLIMO_BIND(CreateScoreObject);
    RALLIMO_BIND(DeleteScoreObject);
    RALLIMO_BIND(DoScorePacket);
    RALLIMO_BIND(ScoreRead);
    RALLIMO_BIND(ScoreReadSet);
    RALLIMO_BIND(GetPointWinner);
    RALLIMO_BIND(SetStatsData);
    RALLIMO_BIND(EnableStatsData);
    RALLIMO_BIND(GetStatsData);
    RALLIMO_BIND(GetStatsData2);
    RALLIMO_BIND(ScorerSetCourt);
    RALLIMO_BIND(ScorerGetCourt);
    RALLIMO_BIND(GameStr);
    RALLIMO_BIND(GameStrT);
    RALLIMO_BIND(IsSecondServe);
    RALLIMO_BIND(WasSecondServe);
    RALLIMO_BIND(GetPointServer);
    RALLIMO_BIND(IsTiebreak);
    RALLIMO_BIND(GetKSServer);
    RALLIMO_BIND(GetScore);
    RALLIMO_BIND(GetPoints);
    RALLIMO_BIND(GetKSSet);
    RALLIMO_BIND(SetScoreCallback);
    RALLIMO_BIND(SetScoreCallback2);
    RALLIMO_BIND(GetResultType);
    RALLIMO_BIND(IsNoAdv);
    RALLIMO_BIND(IsMatchTiebreak);
    RALLIMO_BIND(GameDeucePoints);
    RALLIMO_BIND(GameBreakPoints);
    RALLIMO_BIND(GetDllVersion);
#undef RALLIMO_BIND
    if (!l->missing.empty()) {
      for (const auto& name : l->missing) std::fprintf(stderr, "missing export %s\n", name.c_str());
      std::abort();
    }
    return l;
  }();
  return *instance;
}

}  // namespace

const RallimoApi& api() { return loaded().api; }

const std::vector<std::string>& missing_exports() { return loaded().missing; }

Scorer::Scorer(int court) {
  handle_ = api().CreateScoreObject();
  if (handle_ != nullptr) api().ScorerSetCourt(handle_, court);
}

Scorer::~Scorer() {
  if (handle_ != nullptr) api().DeleteScoreObject(handle_);
}

int Scorer::feed(const std::vector<std::uint8_t>& packet, char* text) const {
  return api().DoScorePacket(handle_, packet.data(), static_cast<std::int32_t>(packet.size()), text);
}

TScoreRecord Scorer::record() const {
  TScoreRecord r;
  std::memset(&r, 0xEE, sizeof r);
  api().ScoreRead(handle_, &r, nullptr, nullptr);
  return r;
}

TScoreRecord Scorer::block(int index) const {
  TScoreRecord r;
  std::memset(&r, 0xEE, sizeof r);
  api().ScoreReadSet(handle_, &r, index);
  return r;
}

int Scorer::server() const {
  std::int32_t s = -2;
  api().ScoreRead(handle_, nullptr, &s, nullptr);
  return s;
}

int Scorer::points_played() const {
  std::int32_t n = -2;
  api().ScoreRead(handle_, nullptr, nullptr, &n);
  return n;
}

}  // namespace rallimo_test
