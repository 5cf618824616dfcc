#include "sample_file.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quellon_tool {

namespace {

constexpr char kMagic[8] = {'Q', 'L', 'N', 'S', 'A', 'M', 'P', '1'};
constexpr std::uint32_t kHeaderSize = sizeof(TPrcInfoHeader);
static_assert(kHeaderSize == 108, "the file's header is the 108-byte sample header");
static_assert(offsetof(TSampleInfo, Samples) == kHeaderSize, "TSampleInfo starts with the sample header");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file is written in the host's little-endian order");

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool valid_shape(std::int32_t channels, std::int32_t samples) {
  return channels >= 1 && channels <= MAX_CHANNELS && samples >= 0 && samples <= MAX_SAMPLES;
}

}  // namespace

bool write_sample_file(const std::string& path, const TSampleInfo& info, std::string& error) {
  if (!valid_shape(info.NumChannels, info.NumSamples)) {
    error = "the device reported " + std::to_string(info.NumChannels) + " channels of " +
            std::to_string(info.NumSamples) + " samples";
    return false;
  }
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(kMagic, 1, sizeof kMagic, f.get()) == sizeof kMagic &&
            std::fwrite(&kHeaderSize, 4, 1, f.get()) == 1 && std::fwrite(&info, kHeaderSize, 1, f.get()) == 1;
  for (int c = 0; ok && c < info.NumChannels; ++c)
    ok = std::fwrite(info.Samples[c], sizeof(int32_t), static_cast<std::size_t>(info.NumSamples), f.get()) ==
         static_cast<std::size_t>(info.NumSamples);
  if (std::fclose(f.release()) != 0) ok = false;
  if (!ok) error = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

bool read_sample_file(const std::string& path, TSampleInfo& info, std::string& error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  char magic[8];
  std::uint32_t header_size = 0;
  std::memset(&info, 0, sizeof info);
  if (std::fread(magic, 1, sizeof magic, f.get()) != sizeof magic || std::memcmp(magic, kMagic, sizeof magic) != 0 ||
      std::fread(&header_size, 4, 1, f.get()) != 1 || header_size != kHeaderSize ||
      std::fread(&info, kHeaderSize, 1, f.get()) != 1) {
    error = path + " is not a sample file (QLNSAMP1)";
    return false;
  }
  if (!valid_shape(info.NumChannels, info.NumSamples)) {
    error = path + ": " + std::to_string(info.NumChannels) + " channels of " + std::to_string(info.NumSamples) +
            " samples is more than the device holds";
    return false;
  }
  for (int c = 0; c < info.NumChannels; ++c) {
    if (std::fread(info.Samples[c], sizeof(int32_t), static_cast<std::size_t>(info.NumSamples), f.get()) !=
        static_cast<std::size_t>(info.NumSamples)) {
      error = path + " ends before its samples do";
      return false;
    }
  }
  if (std::fgetc(f.get()) != EOF) {
    error = path + " holds more than its header announces";
    return false;
  }
  return true;
}

}  // namespace quellon_tool
