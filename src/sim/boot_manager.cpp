/*
 * Plays the boot managers of both processors for a simulator: signs on after a reset, takes a
 * programming request, then collects image blocks and answers them. install_boot_manager routes
 * five message types here. A programming request clears the unit's record and sets its size,
 * on_block stores bytes against that size, answer_kind picks the reply and answer builds it. One
 * mutex guards both units, the end marker count and the random generator, so results can be read
 * while the simulator runs.
 */
#include "sim/boot_manager.h"

#include <algorithm>

#include "protocol/wire_encoding.h"
#include "sim/payload_writer.h"

namespace sd::sim {
namespace {

// A block's number times this size is its offset in the image: block 3 starts at 576 for ID_DSP
// and at 384 for ID_AVR.
constexpr std::int32_t kDspBlockBytes = 192;
constexpr std::int32_t kAvrBlockBytes = 128;

// Every destination other than ID_AVR counts as ID_DSP here, which is why on_reset checks the
// address itself first.
std::uint8_t processor_of(const TRadarMessage& r) { return r.Destination == ID_AVR ? ID_AVR : ID_DSP; }
std::int32_t block_bytes(std::uint8_t processor) { return processor == ID_AVR ? kAvrBlockBytes : kDspBlockBytes; }

}  // namespace

// config_ is declared before rng_, so the seed is read from the stored copy after the move.
BootManager::BootManager(BootManagerConfig config) : config_(std::move(config)), rng_(config_.seed) {
  dsp_.has_app = config_.dsp_has_app;
  avr_.has_app = config_.avr_has_app;
}

std::vector<std::uint8_t> BootManager::image(std::uint8_t processor) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Unit& u = unit(processor);
  std::vector<std::uint8_t> out = u.blocks;
  // Cuts the padding of the last block, and fills with zero what has not arrived at the end.
  out.resize(static_cast<std::size_t>(u.size), 0);
  return out;
}

std::vector<std::uint8_t> BootManager::received_blocks(std::uint8_t processor) const {
  std::lock_guard<std::mutex> lock(mu_);
  return unit(processor).blocks;
}

std::string BootManager::info(std::uint8_t processor) const {
  std::lock_guard<std::mutex> lock(mu_);
  return unit(processor).info;
}

std::int32_t BootManager::declared_size(std::uint8_t processor) const {
  std::lock_guard<std::mutex> lock(mu_);
  return unit(processor).size;
}

int BootManager::receipts(std::uint8_t processor, int block) const {
  std::lock_guard<std::mutex> lock(mu_);
  const Unit& u = unit(processor);
  const auto it = u.receipts.find(block);
  return it == u.receipts.end() ? 0 : it->second;
}

int BootManager::end_markers() const {
  std::lock_guard<std::mutex> lock(mu_);
  return end_markers_;
}

bool BootManager::has_app(std::uint8_t processor) const {
  std::lock_guard<std::mutex> lock(mu_);
  return unit(processor).has_app;
}

Outcome BootManager::on_reset(DeviceState& state, const TRadarMessage& request) {
  // The unit answers the reset as usual, then its boot manager signs on.
  Outcome o = handle_request(state, request);
  if (request.Destination != ID_DSP && request.Destination != ID_AVR) return o;
  std::lock_guard<std::mutex> lock(mu_);
  const std::uint8_t p = processor_of(request);
  std::string text = p == ID_AVR ? config_.avr_sign_on : config_.dsp_sign_on;
  if (!unit(p).has_app) text += " - No App";
  TRadarMessage m = answer_to(request, MSG_BOOT_MAN_SIGN_ON);
  PayloadWriter w(m);
  w.text(text, std::min<std::size_t>(text.size() + 1, 255));
  o.replies.emplace_back(m, config_.sign_on_delay);
  return o;
}

Outcome BootManager::on_force(DeviceState&, const TRadarMessage& request) {
  // Clearing the top bit of the request's type gives the answer's type, so one method serves both
  // hold and load.
  TRadarMessage m = answer_to(request, static_cast<std::uint8_t>(request.MsgType & 0x7F));
  PayloadWriter w(m);
  w.u8(0);
  return Outcome{{Reply(m)}, Outcome::ShotAction::None};
}

Outcome BootManager::on_prog_request(DeviceState&, const TRadarMessage& request) {
  if (request.Size < 3) return {};
  std::lock_guard<std::mutex> lock(mu_);
  Unit& u = unit(processor_of(request));
  const bool had_app = u.has_app;
  // Drops the blocks and receipts of an earlier download. has_app has to be carried over, because
  // a new Unit starts with true.
  u = Unit{};
  u.has_app = had_app;
  u.size = CINT24(request.Data);
  u.info.assign(reinterpret_cast<const char*>(request.Data + 3), request.Size - 3u);
  // The marker count belongs to ID_DSP alone; a request for ID_AVR must leave it.
  if (processor_of(request) == ID_DSP) end_markers_ = 0;
  TRadarMessage m = answer_to(request, MSG_BOOT_MAN_PROG_REQUEST);
  PayloadWriter w(m);
  w.i24(u.size);
  return Outcome{{Reply(m)}, Outcome::ShotAction::None};
}

// Needs mu_ held by the caller. Receipts count from 0: with two scripted answers, receipts 0 and 1
// take them and the third falls through to the loss draw. With loss at 0 no random number is
// drawn.
BlockAnswer BootManager::answer_kind(Unit& u, int block) {
  const int receipt = u.receipts[block]++;
  const auto it = config_.script.find(block);
  if (it != config_.script.end() && receipt < static_cast<int>(it->second.size()))
    return it->second[static_cast<std::size_t>(receipt)];
  if (config_.loss > 0 && std::uniform_real_distribution<double>(0, 1)(rng_) < config_.loss) return BlockAnswer::Lost;
  return BlockAnswer::Immediate;
}

Outcome BootManager::answer(const TRadarMessage& request, BlockAnswer kind, int block, std::int32_t written) {
  if (kind == BlockAnswer::Lost) return {};
  TRadarMessage m = answer_to(request, MSG_BOOT_MAN_PROG_BLOCK);
  PayloadWriter w(m);
  w.i16(kind == BlockAnswer::OutOfRange ? 0x7FFF : block);
  w.i24(written);
  w.u8(kind == BlockAnswer::BadStatus ? 1 : 0);
  const auto delay = kind == BlockAnswer::Delayed ? config_.delayed_answer : std::chrono::milliseconds{0};
  Outcome o;
  o.replies.emplace_back(m, delay);
  return o;
}

Outcome BootManager::on_block(DeviceState&, const TRadarMessage& request) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::uint8_t p = processor_of(request);
  Unit& u = unit(p);
  if (p == ID_DSP && request.Size == 0) {  // end of image
    // With end_marker_losses at 2, markers 1 and 2 get no answer and marker 3 does.
    if (++end_markers_ <= config_.end_marker_losses) return {};
    if (config_.app_after_download) u.has_app = true;
    return answer(request, BlockAnswer::Immediate, 0, u.size);
  }
  if (request.Size < 2) return {};
  const int block = (request.Data[0] << 8) | request.Data[1];
  const std::int32_t per_block = block_bytes(p);
  const std::int32_t length = std::min<std::int32_t>(request.Size - 2, per_block);
  const auto at = static_cast<std::size_t>(block) * static_cast<std::size_t>(per_block);
  // Leaves room for two blocks past the image: with 256 bytes for ID_AVR the limit is 512, so full
  // blocks 2 and 3 are kept and block 4 is not.
  const std::size_t limit = static_cast<std::size_t>(u.size) + static_cast<std::size_t>(2 * per_block);
  if (at + static_cast<std::size_t>(length) <= limit) {  // nothing far beyond the image is kept
    if (u.blocks.size() < at + static_cast<std::size_t>(length)) u.blocks.resize(at + static_cast<std::size_t>(length), 0);
    std::copy(request.Data + 2, request.Data + 2 + length, u.blocks.begin() + static_cast<std::ptrdiff_t>(at));
    if (u.have.size() <= static_cast<std::size_t>(block)) u.have.resize(static_cast<std::size_t>(block) + 1, false);
    // A repeated block overwrites its bytes but counts once. For a size of 200, a full block 1 of
    // ID_AVR adds 72 bytes and block 2 adds 0.
    if (!u.have[static_cast<std::size_t>(block)]) {
      u.have[static_cast<std::size_t>(block)] = true;
      u.received_bytes += std::max<std::int32_t>(0, std::min(length, u.size - static_cast<std::int32_t>(at)));
    }
  }
  // Chosen after storing, so a Lost answer loses only the reply; the bytes stay in place.
  const BlockAnswer kind = answer_kind(u, block);
  std::int32_t written = 0;
  if (p == ID_AVR) {
    written = std::min(u.received_bytes, u.size);
    // For a size of 200 this is (200 + 127) / 128 = 2: blocks 0 and 1 hold the image and block 2
    // closes it.
    const std::int32_t last = (u.size + per_block - 1) / per_block;  // the block beyond the image
    if (block == last && config_.app_after_download) u.has_app = true;
  } else {
    const std::int32_t page = std::max(1, config_.page_bytes);
    // With pages of 256, 700 received bytes are reported as 512; the end marker's answer gives the
    // full size.
    written = u.received_bytes / page * page;
    if (kind != BlockAnswer::Lost && kind != BlockAnswer::BadStatus) ++u.good_answers;
    if (config_.all_written_after > 0 && u.good_answers >= config_.all_written_after) written = u.size;
  }
  return answer(request, kind, block, written);
}

void install_boot_manager(Simulator& sim, std::shared_ptr<BootManager> boot) {
  sim.set_responder(MSG_IAP_RESET, [boot](DeviceState& s, const TRadarMessage& r) { return boot->on_reset(s, r); });
  sim.set_responder(MSG_BOOT_MAN_FORCE_HOLD,
                    [boot](DeviceState& s, const TRadarMessage& r) { return boot->on_force(s, r); });
  sim.set_responder(MSG_BOOT_MAN_FORCE_LOAD,
                    [boot](DeviceState& s, const TRadarMessage& r) { return boot->on_force(s, r); });
  sim.set_responder(MSG_BOOT_MAN_PROG_REQUEST,
                    [boot](DeviceState& s, const TRadarMessage& r) { return boot->on_prog_request(s, r); });
  sim.set_responder(MSG_BOOT_MAN_PROG_BLOCK,
                    [boot](DeviceState& s, const TRadarMessage& r) { return boot->on_block(s, r); });
}

}  // namespace sd::sim
