// The raw-sample file that `samples download` writes and `samples upload`
// reads (all numbers little-endian):
//
//   offset 0    8 bytes  "QLNSAMP1" (the format and its version)
//   offset 8    4 bytes  header size H, 108
//   offset 12   H bytes  the sample header (TPrcInfoHeader of quellon.h)
//   offset 12+H          NumChannels x NumSamples signed 32-bit samples,
//                        channel 0 first, from the header's NumSamples and
//                        NumChannels (1 to 6 channels, at most 131072 samples)
#pragma once

#include <string>

#include "quellon.h"

namespace quellon_tool {

// Writes the header and the first NumChannels x NumSamples samples of `info`.
bool write_sample_file(const std::string& path, const TSampleInfo& info, std::string& error);
// Reads a file into `info` (samples beyond the file's are zero).
bool read_sample_file(const std::string& path, TSampleInfo& info, std::string& error);

}  // namespace quellon_tool
