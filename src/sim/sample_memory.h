// The radar's raw sample memory: up to 6 receiver channels of up to 131072
// samples, filled with deterministic Doppler-like signals, loaded from a file
// or written by the host's upload. It answers the block requests and the fast
// stream (see handlers_transfers.h); how the stream misbehaves is set in
// `stream`.
//
// DeviceState holds the memory through a shared pointer, so copies of a state
// share one memory: read and change it through Simulator::with_state.
#pragma once

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace sd::sim {

inline constexpr int kMaxSampleChannels = 6;
inline constexpr int kMaxChannelSamples = 131072;

// How the device streams a fast sample request.
struct FastStreamConfig {
  int bits_per_sample = 0;  // 1..24; 0: the smallest width that holds the requested range
  int stream_bytes = 192;   // packed bytes per block, 1..192
  double loss = 0;          // probability that a data block is not sent
  double reorder = 0;       // probability that a data block changes places with the next
  double repeat = 0;        // probability that a data block is sent twice
  bool deny = false;              // every request is answered with darsCHANNEL_DENIED
  std::set<int> denied_channels;  // requests for these channels are denied
  bool never_complete = false;    // no darsCHANNEL_COMPLETE, neither after the blocks nor on a cancel
  std::uint32_t seed = 1;         // of the loss, reorder and repeat dice
};

class SampleMemory {
 public:
  // Synthetic signals of `channels` x `samples`.
  explicit SampleMemory(int channels = kMaxSampleChannels, int samples = 16384);

  // Deterministic Doppler-like signals: a decelerating ball tone and a weaker
  // club tone per channel, each channel with its own phase, plus a little
  // pseudo-random noise; values fit 12 bits (-2048..2047).
  void synthesize(int channels, int samples);
  // A text file: "channels samples", then channels x samples integers, channel
  // by channel. False (memory unchanged) with the reason in *error otherwise.
  bool load_file(const std::string& path, std::string* error);
  // Empties the memory (an upload from channel 0, index 0 starts with this).
  void clear();

  int channels() const { return channels_; }
  int samples() const { return samples_; }
  // Values outside the memory read as 0; writes outside it grow it (up to the limits).
  std::int32_t at(int channel, int index) const;
  void set(int channel, int index, std::int32_t value);

  FastStreamConfig stream;
  std::mt19937 dice{1};      // reseeded from stream.seed by reseed()
  int stream_requests = 0;   // darsCHANNEL_REQ requests seen
  int stream_cancels = 0;    // cancels seen
  void reseed() { dice.seed(stream.seed); }

 private:
  int channels_ = 0;
  int samples_ = 0;
  std::vector<std::int32_t> data_;  // kMaxSampleChannels x kMaxChannelSamples
};

// Packs `count` samples starting at values[0] into `out` the way the fast
// stream carries them: each value minus `reference` in `bits` bits, most
// significant bit first, bits filled into each byte from its least
// significant bit, the sample of the highest index first. Returns the bytes
// written (ceil(count * bits / 8)); `out` must have room.
int pack_samples(const std::int32_t* values, int count, int bits, std::int32_t reference, std::uint8_t* out);

}  // namespace sd::sim
