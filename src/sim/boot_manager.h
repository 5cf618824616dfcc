// The boot managers of both processors: sign-on after a reset, force hold
// and force load, the programming request and the image blocks. Installed as
// responders of a simulator; it keeps the image each processor received, so
// a test compares it byte for byte with what the host sent.
//
//   auto boot = std::make_shared<sd::sim::BootManager>(config);
//   install_boot_manager(sim, boot);
//   ... host writes an image ...
//   EXPECT_EQ(boot->image(ID_DSP), sent);
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "sim/simulator.h"

namespace sd::sim {

// How the boot manager answers one receipt of a block.
enum class BlockAnswer { Immediate, Delayed, Lost, BadStatus, OutOfRange };

struct BootManagerConfig {
  std::string dsp_sign_on = "DSP boot manager 2.04";
  std::string avr_sign_on = "AVR boot manager 1.10";
  bool dsp_has_app = true;  // false: the sign-on says " - No App"
  bool avr_has_app = true;
  bool app_after_download = true;  // a complete image becomes the application
  std::chrono::milliseconds sign_on_delay{20};   // from the reset's answer to the sign-on
  std::chrono::milliseconds delayed_answer{100};
  // Block number -> the answers to its first, second ... receipt; Immediate after that.
  std::map<int, std::vector<BlockAnswer>> script;
  double loss = 0;         // other block answers lost at random
  std::uint32_t seed = 1;
  // Signal processor: the written count is reported in whole pages; the
  // remainder is written when the end marker comes.
  int page_bytes = 256;
  int all_written_after = -1;  // > 0: the answer to this many-th block reports the whole image written
  int end_marker_losses = 0;   // end markers left unanswered before one is answered
};

class BootManager {
 public:
  explicit BootManager(BootManagerConfig config = {});

  // The image as received, cut to the size of the programming request.
  std::vector<std::uint8_t> image(std::uint8_t processor) const;
  // Microcontroller: every 128-byte block as received, padding included.
  std::vector<std::uint8_t> received_blocks(std::uint8_t processor) const;
  std::string info(std::uint8_t processor) const;
  std::int32_t declared_size(std::uint8_t processor) const;
  int receipts(std::uint8_t processor, int block) const;  // times the block arrived
  int end_markers() const;
  bool has_app(std::uint8_t processor) const;

  // Responders (simulator's service thread).
  Outcome on_reset(DeviceState& state, const TRadarMessage& request);
  Outcome on_force(DeviceState& state, const TRadarMessage& request);
  Outcome on_prog_request(DeviceState& state, const TRadarMessage& request);
  Outcome on_block(DeviceState& state, const TRadarMessage& request);

 private:
  struct Unit {
    std::int32_t size = 0;
    std::vector<std::uint8_t> blocks;  // as received, at block number x block size
    std::vector<bool> have;
    std::map<int, int> receipts;
    std::int32_t received_bytes = 0;
    int good_answers = 0;
    std::string info;
    bool has_app = true;
  };
  Unit& unit(std::uint8_t processor) { return processor == ID_AVR ? avr_ : dsp_; }
  const Unit& unit(std::uint8_t processor) const { return processor == ID_AVR ? avr_ : dsp_; }
  BlockAnswer answer_kind(Unit& u, int block);
  Outcome answer(const TRadarMessage& request, BlockAnswer kind, int block, std::int32_t written);

  mutable std::mutex mu_;
  BootManagerConfig config_;
  Unit dsp_, avr_;
  int end_markers_ = 0;
  std::mt19937 rng_;
};

// Installs the boot manager's responders (MSG_IAP_RESET, the force commands,
// the programming request and blocks); the simulator keeps it alive.
void install_boot_manager(Simulator& sim, std::shared_ptr<BootManager> boot);

}  // namespace sd::sim
