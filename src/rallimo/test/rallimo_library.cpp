/*
 * Opens shared libraries at run time, looks up their exports by name into a typed table, and lets
 * tests drive scorers through it. The main library is loaded once, on first use; a LibraryCopy
 * duplicates the library file into a fresh directory, puts a language pack beside it and then
 * loads the duplicate, which has its own state. Loading either gives a complete table or aborts. A
 * Scorer creates, feeds, reads and deletes its handle through the table it was given. Loaded
 * libraries are never closed, and the copies' directories go when the process ends.
 */
#include "rallimo_library.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>

#include "platform/dynamic_library.h"

namespace rallimo_test {
namespace {

struct Loaded {
  sd::platform::DynamicLibrary library;
  RallimoApi api{};
  std::vector<std::string> missing;
};

// Function is deduced from the table's slot, so the cast takes the signature declared for that
// export. A failed lookup is only noted here, which lets load() report all missing names together.
template <typename Function>
void bind(Loaded& l, Function& slot, const char* name) {
  slot = reinterpret_cast<Function>(l.library.symbol(name));
  if (slot == nullptr) l.missing.emplace_back(name);
}

// Loads the library at `path` and binds every export; aborts when it cannot.
Loaded* load(const std::string& path) {
  auto* l = new Loaded;
  if (!l->library.open(path)) {
    std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), l->library.error().c_str());
    std::abort();
  }
  RallimoApi& a = l->api;
// One name supplies both the slot and the export text, so the two cannot disagree: GetScore
// becomes bind(*l, a.GetScore, "GetScore").
#define RALLIMO_BIND(name) bind(*l, a.name, #name)
  RALLIMO_BIND(CreateScoreObject);
  RALLIMO_BIND(DeleteScoreObject);
  RALLIMO_BIND(DoScorePacket);
  RALLIMO_BIND(DoScorePacket2);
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
}

Loaded& loaded() {
  static Loaded* const instance = load(RALLIMO_LIBRARY_PATH);
  return *instance;
}

// Directories of the copies, removed when the process ends, and the copies
// themselves, which stay loaded.
struct CopyDirectories {
  std::mutex lock;
  std::vector<std::string> paths;
  std::vector<Loaded*> libraries;
  ~CopyDirectories() {
    // Without the error code remove_all could throw, and an exception leaving a destructor ends
    // the process.
    std::error_code ignored;
    for (const auto& p : paths) std::filesystem::remove_all(p, ignored);
  }
};

CopyDirectories& copy_directories() {
  static CopyDirectories directories;
  return directories;
}

}  // namespace

const RallimoApi& api() { return loaded().api; }

const std::vector<std::string>& missing_exports() { return loaded().missing; }

std::string pack_path(Pack pack) {
  switch (pack) {
    case Pack::kEnglish: return RALLIMO_ENGLISH_PACK;
    case Pack::kProbe: return RALLIMO_PROBE_PACK;
    case Pack::kHostile: return RALLIMO_HOSTILE_PACK;
    case Pack::kNone: break;
  }
  return {};
}

// A new directory of its own under the temporary directory.
std::string make_copy_directory() {
  const auto base = std::filesystem::temp_directory_path();
  static std::mt19937_64 names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto dir = base / ("rallimo_copy_" + std::to_string(names()));
    std::error_code ec;
    // False means the name is taken or the call failed; either way another random name is tried,
    // up to 100 times.
    if (std::filesystem::create_directory(dir, ec)) return dir.string();
  }
  std::fprintf(stderr, "cannot make a directory for a library copy\n");
  std::abort();
}

LibraryCopy::LibraryCopy(Pack pack) {
  directory_ = make_copy_directory();
  {
    CopyDirectories& d = copy_directories();
    std::lock_guard guard(d.lock);
    // Recorded before any file is copied, so the directory is removed at exit even when a later
    // step throws.
    d.paths.push_back(directory_);
  }
  const std::string copy = directory_ + "/" + sd::platform::shared_library_file_name("rallimo");
  // The system's loader hands back the library already open when given the same file, so separate
  // state needs a separate file.
  std::filesystem::copy_file(RALLIMO_LIBRARY_PATH, copy);
  add_pack(pack);
  Loaded* l = load(copy);  // never unloaded: the copy's state lives for the process
  {
    CopyDirectories& d = copy_directories();
    std::lock_guard guard(d.lock);
    d.libraries.push_back(l);
  }
  // The Loaded object is never deleted, so this table outlives the LibraryCopy itself.
  api_ = &l->api;
}

void LibraryCopy::add_pack(Pack pack) const {
  if (pack == Pack::kNone) return;
  // Written under another name first, so the loader never sees half a file.
  const std::string name = sd::platform::shared_library_file_name("Parlora");
  const std::string part = directory_ + "/" + name + ".part";
  std::filesystem::copy_file(pack_path(pack), part);
  // Both names are in one directory, so the rename is a single step: the final name appears only
  // with a complete file behind it.
  std::filesystem::rename(part, directory_ + "/" + name);
}

Scorer::Scorer(int court, const RallimoApi& library) : api_(&library) {
  handle_ = api_->CreateScoreObject();
  if (handle_ != nullptr) api_->ScorerSetCourt(handle_, court);
}

Scorer::~Scorer() {
  if (handle_ != nullptr) api_->DeleteScoreObject(handle_);
}

int Scorer::feed(const std::vector<std::uint8_t>& packet, char* text) const {
  return api_->DoScorePacket(handle_, packet.data(), static_cast<std::int32_t>(packet.size()), text);
}

std::string Scorer::message(const std::vector<std::uint8_t>& packet) const {
  char text[RALLIMO_MESSAGE_TEXT_SIZE];
  // The filler holds no zero byte, so the memchr check passes only when the library itself ended
  // the text within the buffer.
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(feed(packet, text), 1);
  EXPECT_NE(std::memchr(text, '\0', sizeof text), nullptr);
  return text;
}

std::string Scorer::score(int full, int side, int length) const {
  // `length` must be at least 1, to hold the end mark that the returned string relies on.
  std::vector<char> text(static_cast<std::size_t>(length), 'x');
  EXPECT_EQ(api_->GetScore(handle_, full, side, text.data(), length), text.data());
  return text.data();
}

std::string Scorer::points(int mark, int side, int length) const {
  std::vector<char> text(static_cast<std::size_t>(length), 'x');
  EXPECT_EQ(api_->GetPoints(handle_, mark, side, text.data(), length), text.data());
  return text.data();
}

TScoreRecord Scorer::record() const {
  TScoreRecord r;
  // A field the library leaves unwritten shows as 0xEE and not as a believable 0. The fixed fill
  // also lets tests compare whole records with memcmp, padding included.
  std::memset(&r, 0xEE, sizeof r);
  api_->ScoreRead(handle_, &r, nullptr, nullptr);
  return r;
}

TScoreRecord Scorer::block(int index) const {
  TScoreRecord r;
  std::memset(&r, 0xEE, sizeof r);
  api_->ScoreReadSet(handle_, &r, index);
  return r;
}

int Scorer::server() const {
  std::int32_t s = -2;
  api_->ScoreRead(handle_, nullptr, &s, nullptr);
  return s;
}

int Scorer::points_played() const {
  std::int32_t n = -2;
  api_->ScoreRead(handle_, nullptr, nullptr, &n);
  return n;
}

}  // namespace rallimo_test
