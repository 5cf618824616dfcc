// Shot files of the device simulator: the input is a user's file of JSON
// lines. It is read as radarsim reads it, every shot read is flown and turned
// into the messages the simulated radar sends, and the whole input is also
// parsed as one JSON value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "sim/json_reader.h"
#include "sim/shot_file.h"
#include "sim/shot_payloads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sd::sim;
  const std::string text(reinterpret_cast<const char*>(data), size);
  JsonValue value;
  std::string error;
  if (!parse_json(text, value, error)) FUZZ_CHECK(!error.empty());

  const MemoryFile file(data, size);
  std::vector<Shot> shots;
  if (!load_shot_file(file.path(), shots, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  for (Shot& shot : shots) {
    const TRadarMessage messages[] = {dist_results_message(shot, 1), dist_results2_message(shot, 1),
                                      track_header_message(shot), club_results_message(shot),
                                      speed_profile_message(shot), spin_table_message(shot)};
    for (const TRadarMessage& m : messages) FUZZ_CHECK(m.Size <= MAX_MSG_DATA);
    for (const TRadarMessage& m : track_block_messages(shot)) FUZZ_CHECK(m.Size <= MAX_MSG_DATA);
  }
  return 0;
}
