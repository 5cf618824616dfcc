/*
 * Converts raw samples between the in-memory TSampleInfo and a compact byte format that stores
 * just the used samples of the used channels. Both writers go through encode_sample_file() and
 * then differ in where the bytes go; read_sample_file() loads everything and leaves the checks to
 * decode_sample_file(). Encoding and decoding share valid_shape() and the size constants, so a
 * change to the layout has to be made on both sides.
 */
#include "sample_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace quellon_tool {

namespace {

constexpr char kMagic[8] = {'Q', 'L', 'N', 'S', 'A', 'M', 'P', '1'};
constexpr std::uint32_t kHeaderSize = sizeof(TPrcInfoHeader);
constexpr std::size_t kPrefix = sizeof kMagic + 4;
static_assert(kHeaderSize == 108, "the file's header is the 108-byte sample header");
// Header and struct are copied to and from the same address, which works just because no bytes
// come before the header's fields.
static_assert(offsetof(TSampleInfo, Samples) == kHeaderSize, "TSampleInfo starts with the sample header");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file is written in the host's little-endian order");

// Zero samples are allowed, zero channels are not. The limits also keep the copy loops inside the
// Samples array.
bool valid_shape(std::int32_t channels, std::int32_t samples) {
  return channels >= 1 && channels <= MAX_CHANNELS && samples >= 0 && samples <= MAX_SAMPLES;
}

}  // namespace

bool encode_sample_file(const TSampleInfo& info, std::string& bytes, std::string& error) {
  // Checked before any arithmetic: a negative count cast to size_t would become an enormous
  // length.
  if (!valid_shape(info.NumChannels, info.NumSamples)) {
    error = "the device reported " + std::to_string(info.NumChannels) + " channels of " +
            std::to_string(info.NumSamples) + " samples";
    return false;
  }
  const std::size_t channel_bytes = sizeof(int32_t) * static_cast<std::size_t>(info.NumSamples);
  bytes.clear();
  // Two channels of 1000 samples take 12 + 108 + 2 * 4000 = 8120 bytes.
  bytes.reserve(kPrefix + kHeaderSize + channel_bytes * static_cast<std::size_t>(info.NumChannels));
  bytes.append(kMagic, sizeof kMagic);
  bytes.append(reinterpret_cast<const char*>(&kHeaderSize), 4);
  bytes.append(reinterpret_cast<const char*>(&info), kHeaderSize);
  for (int c = 0; c < info.NumChannels; ++c) bytes.append(reinterpret_cast<const char*>(info.Samples[c]), channel_bytes);
  return true;
}

bool decode_sample_file(const std::uint8_t* data, std::size_t size, TSampleInfo& info, std::string& error,
                        const std::string& name) {
  // Clears what the file does not fill. After a failed format check `info` is all zero; after a
  // later failure it holds the file's header without samples.
  std::memset(&info, 0, sizeof info);
  std::uint32_t header_size = 0;
  // Data shorter than the prefix leaves header_size at 0, which the next test refuses.
  if (size >= kPrefix) std::memcpy(&header_size, data + sizeof kMagic, 4);
  // The size test comes first, so memcmp never reads past short data.
  if (size < kPrefix + kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0 || header_size != kHeaderSize) {
    error = name + " is not a sample file (QLNSAMP1)";
    return false;
  }
  std::memcpy(&info, data + kPrefix, kHeaderSize);
  if (!valid_shape(info.NumChannels, info.NumSamples)) {
    error = name + ": " + std::to_string(info.NumChannels) + " channels of " + std::to_string(info.NumSamples) +
            " samples is more than the device holds";
    return false;
  }
  const std::size_t channel_bytes = sizeof(int32_t) * static_cast<std::size_t>(info.NumSamples);
  // The shape is already checked, so this cannot overflow: 6 channels of 131072 samples come to
  // 3145848 bytes. The file has to match this size exactly.
  const std::size_t want = kPrefix + kHeaderSize + channel_bytes * static_cast<std::size_t>(info.NumChannels);
  if (size < want) {
    error = name + " ends before its samples do";
    return false;
  }
  if (size > want) {
    error = name + " holds more than its header announces";
    return false;
  }
  for (int c = 0; c < info.NumChannels; ++c)
    std::memcpy(info.Samples[c], data + kPrefix + kHeaderSize + channel_bytes * static_cast<std::size_t>(c),
                channel_bytes);
  return true;
}

bool write_sample_stream(std::FILE* out, const TSampleInfo& info, std::string& error) {
  std::string bytes;
  if (!encode_sample_file(info, bytes, error)) return false;
  // The flush brings out errors that buffering would hide until later, such as a full disk. The
  // stream stays open for the caller.
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) {
    error = std::string("cannot write the samples: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool write_sample_file(const std::string& path, const TSampleInfo& info, std::string& error) {
  std::string bytes;
  // Encoding comes before the file is opened, so a bad shape does not empty an existing file.
  if (!encode_sample_file(info, bytes, error)) return false;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the test, so a failed last flush is noticed too. A failed open also ends up
  // here, as the stream stays in its failed state.
  out.close();
  if (!out) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool read_sample_file(const std::string& path, TSampleInfo& info, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // The extra parentheses keep this from being parsed as a function declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is normal; bad() reports just real read errors.
  if (in.bad()) {
    error = "cannot read " + path;
    return false;
  }
  return decode_sample_file(bytes.data(), bytes.size(), info, error, path);
}

}  // namespace quellon_tool
