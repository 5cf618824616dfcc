/*
 * Holds the simulated sample memory in one flat array and packs samples for the fast stream. Each
 * channel owns a fixed stretch of kMaxChannelSamples values, whatever the current sample count,
 * and channels_ and samples_ only mark how much of it is valid. Synthesis, file loading and single
 * writes fill the same array, and at() reads it back.
 */
#include "sim/sample_memory.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace sd::sim {

// Allocated at full size once, so set() can grow the memory without moving samples already stored.
SampleMemory::SampleMemory(int channels, int samples) : data_(static_cast<std::size_t>(kMaxSampleChannels) * kMaxChannelSamples) {
  synthesize(channels, samples);
}

void SampleMemory::clear() {
  std::fill(data_.begin(), data_.end(), 0);
  channels_ = 0;
  samples_ = 0;
}

void SampleMemory::synthesize(int channels, int samples) {
  clear();
  channels_ = std::clamp(channels, 0, kMaxSampleChannels);
  samples_ = std::clamp(samples, 0, kMaxChannelSamples);
  const double kPi = 3.14159265358979323846;
  std::uint32_t noise = 0x9E3779B9u;
  for (int c = 0; c < channels_; ++c) {
    const double phase = 0.7 * c;
    // The phases are summed step by step, because the frequency changes with each sample and the
    // tones must not jump.
    double ball = 0, club = 0;
    for (int i = 0; i < samples_; ++i) {
      const double t = static_cast<double>(i) / kMaxChannelSamples;  // 0..1 over a full recording
      // The ball tone falls from 0.21 to 0.15 cycles per sample as it slows;
      // the club tone is weaker, slower and fades.
      ball += 2 * kPi * (0.21 - 0.06 * t);
      club += 2 * kPi * (0.08 - 0.03 * t);
      // Fixed start value and wrapping 32-bit arithmetic make the noise the same on each call.
      noise = noise * 1664525u + 1013904223u;
      const int jitter = static_cast<int>(noise >> 27) - 16;  // -16..15
      const double v = 1400 * std::sin(ball + phase) + 500 * std::exp(-4 * t) * std::sin(club + 2 * phase);
      data_[static_cast<std::size_t>(c) * kMaxChannelSamples + static_cast<std::size_t>(i)] =
          std::clamp(static_cast<int>(std::lround(v)) + jitter, -2048, 2047);
    }
  }
}

bool SampleMemory::load_file(const std::string& path, std::string* error) {
  std::ifstream in(path);
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = path + ": " + why;
    return false;
  };
  if (!in) return fail("cannot be read");
  long long channels = 0, samples = 0;
  if (!(in >> channels >> samples)) return fail("no \"channels samples\" header");
  // Checked before the product below sizes the vector, so a bad header cannot ask for a huge
  // allocation.
  if (channels < 0 || channels > kMaxSampleChannels || samples < 0 || samples > kMaxChannelSamples)
    return fail("at most 6 channels of 131072 samples");
  std::vector<std::int32_t> values(static_cast<std::size_t>(channels * samples));
  for (auto& v : values) {
    long long x = 0;
    if (!(in >> x)) return fail("fewer values than the header announces");
    if (x < -(1 << 23) || x >= (1 << 23)) return fail("a value beyond 24 bits");
    v = static_cast<std::int32_t>(x);
  }
  // Reached only when every value has been read and checked, so a failed load leaves the old
  // contents.
  clear();
  channels_ = static_cast<int>(channels);
  samples_ = static_cast<int>(samples);
  for (int c = 0; c < channels_; ++c)
    std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(c) * samples_, samples_,
                data_.begin() + static_cast<std::ptrdiff_t>(c) * kMaxChannelSamples);
  return true;
}

std::int32_t SampleMemory::at(int channel, int index) const {
  if (channel < 0 || channel >= channels_ || index < 0 || index >= samples_) return 0;
  return data_[static_cast<std::size_t>(channel) * kMaxChannelSamples + static_cast<std::size_t>(index)];
}

void SampleMemory::set(int channel, int index, std::int32_t value) {
  if (channel < 0 || channel >= kMaxSampleChannels || index < 0 || index >= kMaxChannelSamples) return;
  // Writing channel 2 of an empty memory makes three channels; cells skipped this way read as 0,
  // since clear() zeroes the whole array.
  channels_ = std::max(channels_, channel + 1);
  samples_ = std::max(samples_, index + 1);
  data_[static_cast<std::size_t>(channel) * kMaxChannelSamples + static_cast<std::size_t>(index)] = value;
}

int pack_samples(const std::int32_t* values, int count, int bits, std::int32_t reference, std::uint8_t* out) {
  const int bytes = static_cast<int>((static_cast<long long>(count) * bits + 7) / 8);
  std::fill(out, out + bytes, std::uint8_t{0});
  const std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
  long long position = 0;
  // With values 5 and 6, reference 4 and 3 bits, the differences are 1 and 2. The last goes first:
  // bits 010 then 001 land in positions 0 to 5, giving one byte, 0x22.
  for (int i = count - 1; i >= 0; --i) {
    const auto v = static_cast<std::uint32_t>(values[i] - reference) & mask;
    for (int b = bits - 1; b >= 0; --b, ++position)
      if ((v >> b) & 1u) out[position / 8] = static_cast<std::uint8_t>(out[position / 8] | (1u << (position % 8)));
  }
  return bytes;
}

}  // namespace sd::sim
