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

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "quellon.h"

namespace quellon_tool {

// The file's bytes from `info`: the header and the first NumChannels x
// NumSamples samples. False when the shape is beyond the device's.
bool encode_sample_file(const TSampleInfo& info, std::string& bytes, std::string& error);
// The file's bytes into `info` (samples beyond the file's are zero). `name`
// only labels the messages.
bool decode_sample_file(const std::uint8_t* data, std::size_t size, TSampleInfo& info, std::string& error,
                        const std::string& name = "the sample file");

bool write_sample_file(const std::string& path, const TSampleInfo& info, std::string& error);
bool write_sample_stream(std::FILE* out, const TSampleInfo& info, std::string& error);
bool read_sample_file(const std::string& path, TSampleInfo& info, std::string& error);

}  // namespace quellon_tool
