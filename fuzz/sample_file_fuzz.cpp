// The quellon tool's sample file reader: the input is a file to upload. A
// file that is read must have a shape the device holds, and writing it back
// and reading that again gives the same header and samples.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/memory_file.h"
#include "tools/quellon/sample_file.h"

namespace {

TSampleInfo& Record(int which) {
  static const auto first = std::make_unique<TSampleInfo>();
  static const auto second = std::make_unique<TSampleInfo>();
  return which == 0 ? *first : *second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(data, size);
  TSampleInfo& info = Record(0);
  std::string error;
  if (!quellon_tool::read_sample_file(file.path(), info, error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(info.NumChannels >= 1 && info.NumChannels <= MAX_CHANNELS);
  FUZZ_CHECK(info.NumSamples >= 0 && info.NumSamples <= MAX_SAMPLES);

  const MemoryFile copy(nullptr, 0);
  FUZZ_CHECK(quellon_tool::write_sample_file(copy.path(), info, error));
  TSampleInfo& again = Record(1);
  FUZZ_CHECK(quellon_tool::read_sample_file(copy.path(), again, error));
  FUZZ_CHECK(std::memcmp(&info, &again, offsetof(TSampleInfo, Samples)) == 0);
  for (int c = 0; c < info.NumChannels; ++c) {
    FUZZ_CHECK(std::memcmp(info.Samples[c], again.Samples[c], sizeof(std::int32_t) * static_cast<std::size_t>(info.NumSamples)) == 0);
  }
  return 0;
}
