// Writes the seed corpus of every harness into <dir>/<harness>/: the worked
// frames and their damaged forms, decoder payloads of the record sizes, and
// score packets built as the scoring equipment sends them. Run by hand when
// seeds change (see README.md); the corpus itself is committed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/frame_encoder.h"
#include "protocol/wire_encoding.h"
#include "core/request_states.h"
#include "rallimo/test/packet_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// Creates the directory on demand and replaces a file of the same name, so a second run refreshes
// the seeds. It deletes nothing: the file of a seed that has been renamed or dropped stays until
// it is removed by hand. Binary mode keeps every byte as given, which matters because seeds
// contain 0x0A and 0x0D as data.
void write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Puts the fields in a record and lets the encoder add framing, escapes and checksum. The copy
// into Data has no bound of its own, so the payload must fit that array.
Bytes encode(std::uint8_t dest, std::uint8_t from, std::uint8_t type, const Bytes& payload) {
  TRadarMessage m{};
  m.Destination = dest;
  m.From = from;
  m.MsgType = type;
  m.Size = static_cast<std::uint16_t>(payload.size());
  for (std::size_t i = 0; i < payload.size(); ++i) m.Data[i] = payload[i];
  sd::FrameEncoder e;
  // A refused message gives an empty result, and cat joins an empty part without a trace, so a
  // seed built from it would just be shorter.
  if (!e.TxDeviceMessage(m)) return {};
  return Bytes(e.data(), e.data() + e.size());
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Values wrap after 255: counting(200, 0xE0) runs from 0xE0 to 0xFF and goes on from 0. Long runs
// therefore also pass through the link's reserved byte values.
Bytes counting(std::size_t n, std::uint8_t start = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(start + i);
  return b;
}

// Most damaged forms are spelled out byte by byte because encode builds complete frames only. The
// harness reads each seed a second time as a record, with its first four bytes as Destination,
// From, MsgType and Size, so a seed serves both checks.
void frame_parser_seeds(const fs::path& dir) {
  // The two bytes before the end byte are the checksum, high byte first: 0x30 + 0x10 + 0x28 =
  // 0x0068.
  const Bytes connect = {0xF0, 0x30, 0x10, 0x28, 0x00, 0x68, 0xF1};
  const Bytes acked = {0xF0, 0x30, 0x10, 0x95, 0x02, 0x10, 0x28, 0x01, 0x0F, 0xF1};
  // Escaped bytes count in the checksum with a weight above their own value. 0xFD 0x01 stands for
  // 0xF0 and weighs 0xFE, 0xFD 0x03 stands for 0xFD and weighs 0x100. So 0x40 + 0x10 + 0x97 + 0x03
  // + 0xFE + 0x00 + 0x100 = 0x02E8.
  const Bytes escaped = {0xF0, 0x40, 0x10, 0x97, 0x03, 0xFD, 0x01, 0x00, 0xFD, 0x03, 0x02, 0xE8, 0xF1};
  write(dir, "worked_no_payload", connect);
  write(dir, "worked_two_bytes", acked);
  write(dir, "worked_escapes", escaped);
  write(dir, "worked_all_three", cat({connect, acked, escaped}));
  // The cut falls right after an escape byte, so the stream ends while the parser still waits for
  // the code that belongs to it.
  write(dir, "truncated_half", Bytes(escaped.begin(), escaped.begin() + 6));
  write(dir, "truncated_before_end", Bytes(acked.begin(), acked.end() - 1));
  Bytes bad = acked;
  // Index 7 is the high checksum byte. It turns from 0x01 to 0x00, so the frame claims 0x000F
  // while its bytes add up to 0x010F.
  bad[7] ^= 1;
  write(dir, "bad_checksum", bad);
  // The second start byte arrives inside an open frame: that frame is reported as broken, and the
  // complete one after it must still be delivered.
  write(dir, "start_inside_frame", cat({Bytes(acked.begin(), acked.begin() + 5), connect}));
  // Three stored bytes are fewer than the five a frame needs, so this ends in the length error
  // before any checksum is compared.
  write(dir, "end_after_three_bytes", {0xF0, 0x30, 0x10, 0x28, 0xF1});
  // After an escape the end byte is only an unknown code and is stored as 0. The frame stays open,
  // takes 0x68 and closes at the second 0xF1, which makes it equal to the first worked frame and
  // valid.
  write(dir, "escape_then_end", {0xF0, 0x30, 0x10, 0x28, 0xFD, 0xF1, 0x68, 0xF1});
  // A start byte is recognised even right after an escape, so it opens a new frame here instead of
  // being taken as an escape code.
  write(dir, "escape_then_start", cat({{0xF0, 0x30, 0xFD}, connect}));
  // Codes other than 1 to 4 (here 0, 5, 9 and 0xFA) are each stored as 0. The bytes then add up to
  // 0x00E1 against the 0x0102 sent, so the frame itself is refused.
  write(dir, "escape_codes_0_to_9", cat({{0xF0, 0x30, 0x10, 0x97, 0x0A}, {0xFD, 0, 0xFD, 5, 0xFD, 9, 0xFD, 0xFA}, {0x01, 0x02, 0xF1}}));
  // Outside a frame every byte that is not a start byte is one error, and this includes end and
  // escape bytes.
  write(dir, "noise_between_frames", cat({{0x00, 0xF1, 0xFD, 0x55}, connect, {0xFA, 0xFA}, acked}));
  write(dir, "plain_ack_byte_inside", cat({{0xF0, 0x30, 0x10, 0x97, 0x01, 0xFA}, {0x02, 0x9B, 0xF1}}));
  write(dir, "size_byte_above_carried", encode(0x30, 0x10, 0x95, {0xFF, 0x01}));
  // The checksum 0x005A is right, but type 0x15 lacks the data bit. The size byte 5 is therefore
  // ignored and the frame comes out with Size 0.
  write(dir, "type_without_data_bit", {0xF0, 0x30, 0x10, 0x15, 0x05, 0x00, 0x5A, 0xF1});
  // Each payload byte doubles on the wire, the longest payload an encoder has to hold. The
  // checksum also wraps: 255 bytes of weight 256 give 65280, and the four header bytes lift the
  // sum above 65535.
  write(dir, "payload_255_reserved", encode(0x30, 0x30, 0x54, Bytes(255, 0xFD)));
  write(dir, "payload_255_counting", encode(0x30, 0x30, 0x54, counting(255)));
  write(dir, "payload_1_each_reserved", cat({encode(0x30, 0x30, 0x63, {0xF0}), encode(0x30, 0x30, 0x63, {0xF1}),
                                             encode(0x30, 0x30, 0x63, {0xFA}), encode(0x30, 0x30, 0x63, {0xFD})}));
  write(dir, "dist_results_frame", encode(0x10, 0x30, MSG_DIST_RESULTS, counting(93, 0x40)));
  Bytes overflow = {0xF0};
  // 2100 bytes exceed both receive sizes. With 512 there are 1588 overflow errors and with 2048
  // there are 52, one per byte that finds no room; the checksum error follows at the end byte.
  overflow.insert(overflow.end(), 2100, 0x11);
  overflow.push_back(0xF1);
  write(dir, "overflow_2100_plain", overflow);
  Bytes overflow_usb = {0xF0};
  // Each round stores two bytes from three on the wire, so 600 are stored in all. A 512-byte
  // buffer overflows by 88, half of them plain and half escaped, which report different codes; a
  // 2048-byte buffer holds them all. The frame added behind shows that the parser recovers.
  for (int i = 0; i < 300; ++i) overflow_usb.insert(overflow_usb.end(), {0x22, 0xFD, 0x03});
  overflow_usb.push_back(0xF1);
  write(dir, "overflow_escaped_600", cat({overflow_usb, connect}));
  // The values 1 to 200 contain no reserved byte, so this is a long stretch without any escape.
  // The zero checksum is wrong on purpose of the stream: the error must leave the parser ready for
  // the good frame behind it.
  write(dir, "long_plain_runs", cat({{0xF0, 0x30, 0x10, 0xE0, 0xC8}, counting(200, 0x01), {0x00, 0x00, 0xF1}, connect}));
  write(dir, "record_header_only", {0x30, 0x10, 0x15, 0x00});
  // Meant for the record reading: Size 200 is followed by exactly 200 bytes, whose values include
  // all the reserved ones and so need escapes when encoded.
  write(dir, "record_size_200", cat({{0x30, 0x10, 0x54, 200}, counting(200, 0xE0)}));
  write(dir, "empty", {});
  write(dir, "single_start", {0xF0});
}

// Decoder inputs: a control byte, then the payload.
void decoder_seeds(const fs::path& dir, const std::vector<std::size_t>& sizes) {
  // Each size gives two seeds, one with small rising values and one with every payload byte 0xFF.
  // Indexes into the seed are one higher than in the payload because the control byte comes first,
  // so plain[3] is payload byte 2.
  for (const std::size_t n : sizes) {
    Bytes plain = {0x00};
    const Bytes c = counting(n, 1);
    plain.insert(plain.end(), c.begin(), c.end());
    if (n > 0) plain[1] = 1;            // version 1 where a record has one
    if (n > 2) plain[3] = 2;            // small counts
    write(dir, "size_" + std::to_string(n), plain);
    Bytes ones = {0x08};
    ones.insert(ones.end(), n, 0xFF);
    write(dir, "ff_size_" + std::to_string(n), ones);
  }
  // Control bit 6 halves the declared Size: 100 of the 200 bytes count and the other 100 lie past
  // the end, where a decoder must not look.
  Bytes half = {0x40};
  const Bytes c = counting(200, 3);
  half.insert(half.end(), c.begin(), c.end());
  write(dir, "size_halved", half);
  // Bit 7 makes the legacy harness declare 512 + 1 + 500 * 63 = 32013 bytes, although only three
  // are given. Decoders must limit themselves to the data array and not to Size.
  write(dir, "size_declared_large", {0xBF, 0x01, 0x00, 0x08});
  write(dir, "control_only", {0x00});
}

void score_packet_seeds(const fs::path& dir) {
  using rallimo_test::PacketBuilder;
  using rallimo_test::command;
  using rallimo_test::games_for;
  using rallimo_test::repeat;
  write(dir, "no_codes", PacketBuilder().build());
  write(dir, "one_game", PacketBuilder().codes("AAAA").build());
  write(dir, "faults_and_aces", PacketBuilder().codes("AAAAFCBCFFCCCC").build());
  // Three points each, then the lead is won and lost twice: the codes stop at five points each
  // with the game still open.
  write(dir, "deuce_game", PacketBuilder().codes("AAABBBABAB").build());
  write(dir, "set_to_a", PacketBuilder().codes(games_for('A', 6)).build());
  // Six rounds of one game each lead to six games all, and the seven points after them belong to
  // the tiebreak.
  write(dir, "tiebreak_set", PacketBuilder().codes(repeat(games_for('A', 1) + games_for('B', 1), 6) + "AAAAAAA").build());
  write(dir, "match_to_b", PacketBuilder().sets('3').codes(games_for('B', 12)).build());
  write(dir, "five_sets_doubles", PacketBuilder().sets('5').doubles().first_server('3').codes(repeat(games_for('A', 6) + games_for('B', 6), 3)).build());
  write(dir, "court_3", PacketBuilder().court('3').codes("AB").build());
  write(dir, "court_9_names", PacketBuilder().court('9').name(0, "Alvera").name(1, "Brosk").codes("ABA").build());
  write(dir, "default_command", PacketBuilder().codes("A" + command("S.........D", 13)).build());
  write(dir, "retired_doubles", PacketBuilder().doubles().codes("AB" + command("S.........r", 13)).build());
  write(dir, "deciding_point", PacketBuilder().codes("AAABB" + command("Z0", 12) + command("Z11", 12)).build());
  write(dir, "tiebreak_every_game", PacketBuilder().codes(repeat(command("Z2", 15) + "AAAAAAA", 6)).build());
  write(dir, "short_command", PacketBuilder().codes("A<Z2>A").build());
  write(dir, "open_command", PacketBuilder().codes("AB<S....").build());
  write(dir, "measurement", PacketBuilder().codes("C").set(308, '2').text(340, "185 km/h 1.25").build());
  write(dir, "set_times", PacketBuilder().set_start(1, {2024, 6, 5, 14, 3, 0}).set_end(1, {2024, 6, 5, 14, 41, 59})
                              .codes(games_for('A', 6)).build());
  write(dir, "final_set_advantage", PacketBuilder().sets('3').final_set_advantage('1').codes(games_for('A', 6) + games_for('B', 6) + repeat("AB", 20)).build());
  // The same packet is cut twice, to 99 and then to 98 bytes, which gives a pair on either side of
  // a length limit. The order matters, since the second cut works on the already shortened packet.
  Bytes shortest = PacketBuilder().build();
  shortest.resize(99);
  write(dir, "length_99", shortest);
  shortest.resize(98);
  write(dir, "length_98", shortest);
  // This seed and the next differ by a single code, 1599 against 1600, to test the upper length
  // limit from both sides.
  write(dir, "length_2000", PacketBuilder().codes(std::string(1599, 'N')).build());
  write(dir, "length_2001", PacketBuilder().codes(std::string(1600, 'N')).build());
  Bytes zeros = PacketBuilder().codes("AAAB").build();
  zeros.insert(zeros.end(), 300, 0);
  write(dir, "trailing_zeros", zeros);
  write(dir, "court_byte_above_48", PacketBuilder().court(200).codes("A").build());
  // The explicit length is needed because the codes hold a zero byte: 9 counts the eight
  // characters and the terminating zero. Without it the string would stop before that zero.
  write(dir, "garbage_codes", PacketBuilder().codes(std::string("\x01\xFF<>Z9S\x80", 9)).build());
  write(dir, "empty", {});
}


// Sensor-core inputs: the 8-byte header (see quellon_dispatch_fuzz.cpp), then
// records; a record of a message is {kind 0, type, sender, size, payload}.
Bytes rec(std::uint8_t type, const Bytes& payload, std::uint8_t from = ID_DSP) {
  // The size field is one byte, so a payload may have at most 255 bytes; a longer one would shift
  // the reading of every record behind it. The data bit is set even for an empty payload.
  Bytes out(4 + payload.size());
  out[0] = 0x00;
  out[1] = static_cast<std::uint8_t>(type | IS_DATA);
  out[2] = from;
  out[3] = static_cast<std::uint8_t>(payload.size());
  std::copy(payload.begin(), payload.end(), out.begin() + 4);
  return out;
}

Bytes core_header(std::int32_t state, std::uint8_t op, std::uint8_t callbacks, std::uint8_t more,
                  std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t c = 0) {
  // The state is cut to one byte, so only values up to 255 survive. The meaning of a, b and c
  // depends on op: the channel comes first for a fast download, while a firmware download has the
  // image size there, low byte first (0x00, 0x10, 0x00 is 4096).
  return {static_cast<std::uint8_t>(state), op, callbacks, more, ID_DSP, a, b, c};
}

// Nine bytes name the array, start and count, six describe the channel's data, and the packed
// samples follow from byte 15. Their bits are rounded up to whole bytes: 13 samples of 7 bits are
// 91 bits and take 12 bytes. To fit the one-byte size of a record, the samples may take at most
// 240 bytes.
Bytes sample_block(std::int32_t start, std::int32_t count, std::uint8_t bits, std::uint8_t channel) {
  Bytes p(9 + 6 + static_cast<std::size_t>((count * bits + 7) / 8));
  sd::set_INT24(&p[0], DARR_RAW_SAMPLES);
  sd::set_INT24(&p[3], start);
  sd::set_INT24(&p[6], count);
  p[9] = darsCHANNEL_DATA;
  p[10] = bits;
  p[11] = channel;
  sd::set_INT24(&p[12], 0x000100);
  for (std::size_t i = 15; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 37);
  return p;
}

// Start and count stay 0. The state stands at byte 9, the same place where sample_block marks its
// message as channel data, so that byte alone tells the two kinds apart.
Bytes darray_state(std::uint8_t state) {
  Bytes p(10);
  sd::set_INT24(&p[0], DARR_RAW_SAMPLES);
  p[9] = state;
  return p;
}

// The count of written bytes is independent of the block number, so a caller can let the two
// disagree, as when the answer for block 0 reports a whole image of 4096.
Bytes block_answer(std::int32_t block, std::int32_t written, std::uint8_t status = 0) {
  Bytes p(6);
  sd::set_INT16(&p[0], block);
  sd::set_INT24(&p[2], written);
  p[5] = status;
  return p;
}

void core_seeds(const fs::path& dir) {
  using namespace sd;
  // The name becomes part of the file name and must be unique, or a later row overwrites an
  // earlier seed. A state may occur twice, as WAITING_FOR_IF_INFO does for the refusal and for the
  // real answer.
  struct Rule {
    const char* name;
    std::int32_t state;
    std::uint8_t type;
    std::size_t size;
  };
  // One completing answer per request state, of a typical size.
  const Rule rules[] = {
      {"nacked", WAITING_FOR_IF_INFO, MSG_NACKED, 2},
      {"acked", WAITING_FOR_ACK, MSG_ACKED, 2},
      {"params", WAITING_FOR_PARAMS, MSG_PARM_SET, 153},
      {"tilt_calibration", WAITING_FOR_TILT_CALIBRATION, MSG_TILTCAL_SET, 36},
      {"launch_location", WAITING_FOR_LAUNCH_LOCATION, MSG_LAUNCH_LOCATION, 6},
      {"detection_mode", WAITING_FOR_DETECTION_MODE, MSG_DETECTION_MODE, 1},
      {"examine", WAITING_FOR_EXAMINE, MSG_EXAMINE, 11},
      {"self_test", WAITING_FOR_SELF_TEST, MSG_SELF_TEST, 11},
      {"model_coef", WAITING_FOR_MODEL_COEF, MSG_MODEL_COEF, 26},
      {"radar_state", WAITING_FOR_RADAR_STATE, MSG_RADAR_STATE, 6},
      {"reset", WAITING_FOR_RADAR_RESET, MSG_IAP_RESET, 1},
      {"tilt_angle", WAITING_FOR_TILT, MSG_TILT_ANGLE, 6},
      {"tilt_store", WAITING_FOR_TILT, MSG_TILT_STORE, 6},
      {"dparam", WAITING_FOR_DPARAM, MSG_DPARAM_SET, 8},
      {"boot_sign_on", WAITING_FOR_BOOT_MANAGER, MSG_BOOT_MAN_SIGN_ON, 20},
      {"prog_request", WAITING_FOR_PROG_REQUEST_ACK, MSG_BOOT_MAN_PROG_REQUEST, 2},
      {"force_hold", WAITING_FOR_FORCE_HOLD, MSG_BOOT_MAN_FORCE_HOLD, 1},
      {"force_load", WAITING_FOR_FORCE_LOAD, MSG_BOOT_MAN_FORCE_LOAD, 1},
      {"hardware_type", WAITING_FOR_HARDWARE_TYPE_ID, MSG_HARDWARE_TYPE_ID_GET, 4},
      {"if_info", WAITING_FOR_IF_INFO, MSG_IF_PARM_SET, 84},
      {"dsp_info", WAITING_FOR_KBRY_INFO, MSG_DSP_INFO, 76},
      {"dist_results", WAITING_FOR_DIST_RESULTS, MSG_DIST_RESULTS, 93},
      {"sample_info", WAITING_FOR_SAMPLE_INFO, MSG_SAMPLE_INFO, 126},
      {"sample_data", WAITING_FOR_SAMPLE_DATA, MSG_GET_SAMPLE_DATA, 190},
      {"prc", WAITING_FOR_PRC, MSG_GET_PRC, 187},
      {"club_results", WAITING_FOR_CLUB_INFO, MSG_CLUB_RESULTS, 166},
      {"club_prc", WAITING_FOR_CLUB_INFO, MSG_CLUB_PRC, 171},
      {"fm_spin", WAITING_FOR_FM_SPIN_RESULT, MSG_FMSPIN_RESULT, 114},
      {"module", WAITING_FOR_DEVICE_MODULE_ACK, MSG_DEVICE_MODULE_CONF_STRING, 12},
      {"battery", WAITING_FOR_BATTERY, MSG_BATTERY_STATUS_GET, 20},
      {"battery_capacity", WAITING_FOR_BATTERY_CAPACITY, MSG_BATTERY_GET_CALIBRATION, 4},
      {"voltage_offset", WAITING_FOR_BATTERY_VOLTAGE_OFFSET, MSG_GET_BATTERY_VOLTAGE_OFFSET, 4},
      {"production_info", WAITING_FOR_PRODUCTION_INFO_STRING, MSG_GET_PRODUCTION_INFO, 33},
  };
  for (const Rule& r : rules) {
    Bytes p = counting(r.size, 1);
    if (!p.empty()) p[0] = 1;
    // The answer twice: the second must not replace the first.
    write(dir, std::string("answer_") + r.name, cat({core_header(r.state, 0, 0xFF, 0x07), rec(r.type, p), rec(r.type, p)}));
  }
  // Unsolicited messages with every callback, the realtime track both ways.
  const Bytes shot = counting(93, 5);
  const Bytes track_header = counting(126, 1);
  Bytes track_block = counting(187, 1);
  track_block[0] = 0;
  // The closing zero is part of the payload, because the size of a record is taken from the list
  // and no terminator is added.
  Bytes idle = {'S', 'y', 's', 't', 'e', 'm', ' ', 'I', 'D', 'L', 'E', 0};
  // The two low bits select the realtime modes, and the loop takes each bit alone and then both
  // together.
  for (const std::uint8_t mode : {0x01, 0x02, 0x03}) {
    write(dir, "realtime_mode_" + std::to_string(mode),
          cat({core_header(WAITING_FOR_NONE, 0, 0xFF, static_cast<std::uint8_t>(mode | 0x08)),
               rec(MSG_SAMPLE_INFO, track_header), rec(MSG_GET_PRC, track_block), rec(MSG_GET_PRC, counting(187, 9)),
               rec(MSG_TIMEOUT, idle), rec(MSG_DIST_RESULTS, shot)}));
  }
  // The last record has type 0x7F and no payload, so an empty message is covered too.
  write(dir, "unsolicited_all",
        cat({core_header(WAITING_FOR_NONE, 0x04, 0xFF, 0x47), rec(MSG_DIST_RESULTS, shot),
             rec(MSG_DIST_RESULTS2, counting(171, 2)), rec(MSG_PRODUCTION_TEST, counting(190, 3)),
             rec(MSG_CLUB_SPEED_PROFILE, counting(246, 4)), rec(MSG_CLUB_RESULTS, counting(166, 1)),
             rec(MSG_TEXT, {'h', 'e', 'l', 'l', 'o', 0}), rec(MSG_FMSPIN_RESULT, counting(114, 1)),
             rec(MSG_DEVICE_MODULE_CONF_STRING, {'O', 'K', 0}), rec(MSG_BOOT_MAN_SIGN_ON, {1, 2}),
             rec(MSG_DEBUG, {1, 2, 3}), rec(0x7F, {})}));
  // Records that start with 0x06 or 0x07 are not messages and have their own layout, so they are
  // written out directly instead of through rec.
  write(dir, "state_changes",
        cat({core_header(WAITING_FOR_ACK, 0, 0xFF, 0x01), rec(MSG_ACKED, {0x10, 0x30}), {0x07, WAITING_FOR_PRC},
             rec(MSG_GET_PRC, track_block), {0x07, WAITING_FOR_NONE}, rec(MSG_GET_PRC, track_block),
             {0x06, 4, 0xF0, 0x30, 0xFD, 0x01}}));
  // A fast download of channel 2 from sample 0: blocks in order, a gap, the end.
  write(dir, "fast_download",
        cat({core_header(WAITING_FOR_NONE, 0x01, 0x40, 0x00, 2, 0, 1), rec(MSG_DARRAY_SET, sample_block(0, 100, 12, 2)),
             rec(MSG_DARRAY_SET, sample_block(100, 64, 24, 2)), rec(MSG_DARRAY_SET, sample_block(300, 200, 1, 2)),
             rec(MSG_DARRAY_SET, sample_block(500, 13, 7, 2)), rec(MSG_DARRAY_SET, darray_state(darsCHANNEL_COMPLETE))}));
  // The data block belongs to channel 1 while the header asks for channel 0, and then the channel
  // is denied without any usable block having come.
  write(dir, "fast_download_denied",
        cat({core_header(WAITING_FOR_NONE, 0x01, 0x40, 0x00, 0, 0, 0), rec(MSG_DARRAY_SET, sample_block(0, 8, 8, 1)),
             rec(MSG_DARRAY_SET, darray_state(darsCHANNEL_DENIED))}));
  // A signal-processor download of 4096 bytes (22 blocks): answers out of
  // order, the whole image written before the last block's answer.
  {
    Bytes s = core_header(WAITING_FOR_PROG_BLOCK_ACK, 0x02, 0x40, 0x00, 0x00, 0x10, 0x00);
    // Each answer reports only the blocks before it as written: block 19 comes with 192 * 19 =
    // 3648. The count thus lags behind the block numbers, and the answers for 20 and 21 are left
    // for the next step.
    for (int b = 0; b < 20; ++b) s = cat({s, rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(b, 192 * b))});
    // Block 21 answers before block 20, and the full 4096 is reported under block 0 while block 20
    // is still open. The final answer, for a block already answered, has a lower count and a
    // nonzero status.
    s = cat({s, rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(21, 3840)), rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(0, 4096)),
             rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(20, 4096)), rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(3, 100, 1))});
    write(dir, "dsp_firmware", s);
  }
  // The whole-image report overtakes two blocks' answers: no count may pass
  // the image size or go back.
  write(dir, "dsp_firmware_answers_after_whole_image",
        cat({core_header(WAITING_FOR_PROG_BLOCK_ACK, 0x02, 0x40, 0x00, 0x00, 0x10, 0x00),
             rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(0, 192)), rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(1, 4096)),
             rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(2, 576)), rec(MSG_BOOT_MAN_PROG_BLOCK, block_answer(21, 4000))}));
  // These answers have only two bytes, so block_answer does not fit, and the sender is given
  // explicitly because rec would otherwise name ID_DSP.
  write(dir, "avr_firmware",
        cat({core_header(WAITING_FOR_PROG_BLOCK_ACK, 0x07, 0x40, 0x00, 0x00, 0x02, 0x00),
             rec(MSG_BOOT_MAN_PROG_BLOCK, {0, 1}, ID_AVR), rec(MSG_BOOT_MAN_PROG_BLOCK, {1, 1}, ID_AVR)}));
  // Here the header is followed by real link frames instead of records. The tail is a stray byte,
  // a start byte and an escape, so the stream ends inside an unfinished frame.
  write(dir, "raw_stream", cat({core_header(WAITING_FOR_ACK, 0x10, 0xFF, 0x03), encode(MY_ID, ID_DSP, MSG_ACKED | IS_DATA, {0x10, 0x30}),
                                 encode(MY_ID, ID_DSP, MSG_DIST_RESULTS | IS_DATA, shot), {0x00, 0xF0, 0xFD}}));
  write(dir, "usb_receive_size", cat({core_header(WAITING_FOR_NONE, 0x18, 0xFF, 0x03), encode(MY_ID, ID_DSP, MSG_TEXT | IS_DATA, counting(255, 0x20))}));
  write(dir, "reenter_from_callbacks", cat({core_header(WAITING_FOR_NONE, 0x00, 0xFF, 0x40), rec(MSG_DIST_RESULTS, shot), rec(MSG_DEBUG, {1})}));
  write(dir, "header_only", core_header(WAITING_FOR_ACK, 0, 0, 0));
}

// Legacy control inputs: callbacks, target, operations, then the device's
// answers (see kelbry_control_fuzz.cpp).
Bytes answer(std::size_t size, std::uint8_t flags = 0x04, std::uint8_t start = 1) {
  // The default flag 0x04 makes the device copy the request's own data over the start of the
  // payload, as far as both reach. The rest keeps the counting values. The size is one byte, so at
  // most 255.
  Bytes out = {flags, static_cast<std::uint8_t>(size)};
  const Bytes c = counting(size, start);
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

void kelbry_seeds(const fs::path& dir) {
  struct Op {
    const char* name;
    std::uint8_t op;
    std::size_t size;
  };
  // The numbers are the case labels of RunOperation and must follow it when operations are moved.
  // Operations 18 to 20 are absent because a transfer needs several answers; 21 falls into the
  // default case, the pump.
  const Op ops[] = {{"arm", 0, 2},           {"disarm", 1, 2},        {"reprocess", 2, 2},
                    {"set_location", 3, 6},  {"get_location", 4, 6},  {"set_mode", 5, 1},
                    {"get_mode", 6, 1},      {"examine", 7, 8},       {"self_test", 8, 8},
                    {"info", 9, 26},         {"set_tilt", 10, 3},     {"get_tilt", 11, 3},
                    {"set_coef", 12, 6},     {"get_coef", 13, 6},     {"state", 14, 3},
                    {"get_params", 15, 74},  {"set_params", 16, 2},   {"reset", 17, 1},
                    {"pump", 21, 0}};
  for (const Op& o : ops) {
    // 0x0F installs all four callbacks but leaves out the bits that make them call back into the
    // library. One operation follows with argument 3.
    write(dir, std::string("op_") + o.name, cat({{0x0F, ID_DSP, 1, o.op, 3}, answer(o.size)}));
  }
  // Transfers with small counts: the first answer describes what follows.
  Bytes info = counting(126, 0);
  info[0] = 1;
  info[1] = 0;
  info[2] = 0;
  info[3] = 1;
  // The first answer clears flag 0x04, so the request's data cannot overwrite the description of
  // the recording. Once the listed answers are used up, the device hangs up and the transfer ends
  // there.
  write(dir, "download_samples", cat({{0x0F, ID_DSP, 1, 18, 0}, answer(126, 0x00), answer(246), answer(246)}));
  write(dir, "download_prc", cat({{0x0F, ID_DSP, 1, 19, 0}, answer(126, 0x00), answer(93), answer(93), answer(93)}));
  Bytes club = {0x00, 3};
  club.insert(club.end(), {0, 2, 0, 0});
  Bytes point0 = {0x04, 26};
  const Bytes p = counting(24, 7);
  point0.insert(point0.end(), p.begin(), p.end());
  write(dir, "download_club", cat({{0x0F, ID_DSP, 1, 20, 0}, club, point0, point0}));
  // A shot after arming, texts and other messages ahead of an answer, a
  // callback that pumps and one that runs a command.
  Bytes shot = {0x00, MSG_DIST_RESULTS | IS_DATA, 93};
  const Bytes s = counting(93, 3);
  shot.insert(shot.end(), s.begin(), s.end());
  Bytes text = {MSG_TEXT | IS_DATA, 6, 'h', 'e', 'l', 'l', 'o', 0};
  Bytes other = {MSG_DEBUG | IS_DATA, 2, 1, 2};
  // begin() + 1 drops the leading flag byte of shot and leaves {type, size, payload}, the form of
  // an extra message. The flag byte 0x10 announces one such message ahead of an answer.
  write(dir, "armed_shot", cat({{0x0F, ID_DSP, 3, 0, 0, 21, 2, 6, 0}, answer(2), {0x10}, Bytes(shot.begin() + 1, shot.end()), answer(1)}));
  // 0x34 means three extra messages plus the echo of the request's data. The answer itself then
  // continues with {1, 1}, its size and payload. The two further answers are there for requests
  // that the callbacks make, since 0x3F lets them both pump and run a command.
  write(dir, "extras_before_answer", cat({{0x3F, ID_DSP, 2, 6, 0, 21, 1}, {0x34}, text, other, Bytes(shot.begin() + 1, shot.end()), {1, 1}, answer(1), answer(1)}));
  // The raw run is a frame with only two stored bytes, 0x30 and the escaped 0xF0, so the host sees
  // a framing error first and must still accept the three-byte answer behind it.
  write(dir, "raw_bytes_then_answer", cat({{0x1F, ID_DSP, 1, 14, 0}, {0x80, 5, 0xF0, 0x30, 0xFD, 0x01, 0xF1}, {3, 1, 0, 0}}));
  // The flag 0x08 closes the link at the first request, and the other two operations then have to
  // fail without waiting.
  write(dir, "hang_up", {0x0F, ID_DSP, 3, 0, 0, 14, 0, 15, 0, 0x08});
  write(dir, "other_target", cat({{0x0F, 0x40, 1, 6, 0}, answer(1)}));
}

// Sample files: the magic, the header size, the 108-byte header (samples per
// channel, then channels, little-endian), then the samples.
Bytes sample_file(std::int32_t channels, std::int32_t samples, std::size_t sample_bytes) {
  // The number of sample bytes is given separately from channels and samples, so that a file can
  // contradict its own header. A consistent file has channels * samples * 4 bytes, such as 2 * 3 *
  // 4 = 24.
  Bytes out = {'Q', 'L', 'N', 'S', 'A', 'M', 'P', '1', 108, 0, 0, 0};
  Bytes header(108);
  for (int i = 0; i < 4; ++i) {
    // Shifting by 8 * i writes the low byte first. A count of -1 becomes four bytes of 0xFF.
    header[i] = static_cast<std::uint8_t>(samples >> (8 * i));
    header[4 + i] = static_cast<std::uint8_t>(channels >> (8 * i));
  }
  for (std::size_t i = 8; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i);
  return cat({out, header, counting(sample_bytes, 0x80)});
}

void sample_file_seeds(const fs::path& dir) {
  write(dir, "two_channels_of_three", sample_file(2, 3, 24));
  write(dir, "six_channels_of_one", sample_file(6, 1, 24));
  write(dir, "no_samples", sample_file(1, 0, 0));
  // Two channels of three samples need 24 bytes; at 20 the last sample is missing.
  write(dir, "short_of_samples", sample_file(2, 3, 20));
  // Two samples take 8 bytes, so exactly one byte is left over.
  write(dir, "bytes_past_the_end", sample_file(1, 2, 9));
  // The 28 bytes agree with seven channels of one sample, so the channel count is the only thing
  // that sets this file apart from the six-channel one.
  write(dir, "seven_channels", sample_file(7, 1, 28));
  write(dir, "negative_samples", sample_file(1, -1, 0));
  Bytes other_size = sample_file(1, 1, 4);
  // Index 8 is the low byte of the header size, right after the eight bytes of the magic. The file
  // now states 100 while 108 header bytes still follow.
  other_size[8] = 100;
  write(dir, "header_size_100", other_size);
  write(dir, "magic_only", {'Q', 'L', 'N', 'S', 'A', 'M', 'P', '1'});
  write(dir, "empty", {});
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void shot_file_seeds(const fs::path& dir) {
  write(dir, "one_shot", text("{\"name\": \"my driver\", \"ball_speed\": 71.0, \"launch_elev\": 11.5, \"backspin\": 2500}\n"));
  write(dir, "every_key",
        text("# all fields\n{\"name\": \"all\", \"ball_speed\": 60, \"launch_azim\": -2.5, \"launch_elev\": 14, "
             "\"backspin\": 6000, \"sidespin\": -300, \"riflespin\": 10, \"club_type\": 7, \"club_speed\": 40, "
             "\"club_speed_post\": 30, \"club_path\": 1.5, \"attack_angle\": -4, \"face_angle\": 0.5, "
             "\"effective_loft\": 30, \"swing_plane_tilt\": 55, \"swing_plane_rotation\": 2, \"drag_coef\": 0.25, "
             "\"flight_time\": 5.5, \"carry\": 150, \"max_height\": 28, \"lateral\": -3, \"roll\": 10, "
             "\"total_distance\": 160, \"poly_x\": [0, 40, -2], \"poly_y\": [0, 20, -4.9, 0.1, 0.01], "
             "\"poly_z\": [0, 1]}\n\n{\"ball_speed\": 30}\r\n"));
  write(dir, "json_values",
        text("{\"ball_speed\": 1e2, \"name\": \"a\\u00e9\\n\\\"q\\\"\", \"x\": [true, false, null, -0.5e-3, {}], "
             "\"launch_elev\": 90}\n"));
  // The first line is good and the second lacks a value, so a reader meets the error only after it
  // has already taken a shot.
  write(dir, "bad_line", text("{\"ball_speed\": 70}\n{\"ball_speed\": }\n"));
  write(dir, "no_ball_speed", text("{\"backspin\": 2500}\n"));
  // The values lie near the limits of a double: 1e308 is close to the largest and 1e-320 is below
  // the smallest normal one. The last line gives six coefficients, one more than the longest list
  // in the seed with every key.
  write(dir, "extremes", text("{\"ball_speed\": 1e308, \"backspin\": -1e308, \"launch_elev\": 1e-320}\n"
                               "{\"ball_speed\": 0, \"launch_elev\": -90}\n{\"ball_speed\": 300, \"poly_x\": [1,2,3,4,5,6]}\n"));
  write(dir, "deep_nesting", text(std::string(40, '[') + std::string(40, ']')));
  write(dir, "empty", {});
}

// Two digits per byte with a space before every 16th byte except the first, so 17 bytes give 32
// digits, a space and 2 digits. A reader must skip the spaces to get the packet back.
std::string hex(const Bytes& b) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i > 0 && i % 16 == 0) out += ' ';
    out += digits[b[i] >> 4];
    out += digits[b[i] & 15];
  }
  return out;
}

// Packet streams: a flag byte (bit 0: statistics), then the lines.
void packet_input_seeds(const fs::path& dir) {
  using rallimo_test::PacketBuilder;
  using rallimo_test::games_for;
  const Bytes a = PacketBuilder().codes("AAAB").build();
  const Bytes b = PacketBuilder().court('3').name(0, "Alvera").codes(games_for('A', 6) + "BA").build();
  const Bytes c = PacketBuilder().doubles().court('5').codes("ABAB").build();
  // The three lines end in a line feed, in a carriage return with a line feed, and after an empty
  // line, to cover the ways a line can end.
  write(dir, "hex_lines", cat({{0x01}, text(hex(a) + "\n" + hex(b) + "\r\n\n" + hex(c) + "\n")}));
  write(dir, "one_binary_packet", cat({{0x00}, b}));
  Bytes raw_line = {0x01};
  // In line mode a line feed inside the packet would end the line too early, so such bytes become
  // spaces. The packet keeps its length and its other bytes.
  for (std::uint8_t x : a) raw_line.push_back(x == '\n' ? ' ' : x);
  raw_line.push_back('\n');
  write(dir, "raw_line", raw_line);
  // Both lines have three digits, the second one spread out by spaces, so the last digit has no
  // partner for a full byte.
  write(dir, "odd_hex_digits", cat({{0x00}, text("ABC\n0 1 2\n\r\n")}));
  write(dir, "empty_lines", {0x00, '\n', '\n'});
}

// Sensor-core calls: callbacks, mode, the calls, then one part per message the
// core sends (see quellon_requests_fuzz.cpp).
Bytes part_answer(std::size_t size, bool echo = true, std::uint8_t start = 1) {
  // The size field holds one byte, so size may be at most 255. Bit 0x20 is the only difference
  // that echo makes.
  Bytes out = {static_cast<std::uint8_t>(0x10 | (echo ? 0x20 : 0)), static_cast<std::uint8_t>(size)};
  const Bytes c = counting(size, start);
  out.insert(out.end(), c.begin(), c.end());
  return out;
}

// A part of messages only (up to 7), each {type, sender offset 0, size, payload}.
Bytes part_messages(const std::vector<std::pair<std::uint8_t, Bytes>>& messages) {
  // The count sits in bits 1 to 3, so three messages give 0x06. Eight messages would give 0, and
  // their bytes would then be read as further parts.
  Bytes out = {static_cast<std::uint8_t>((messages.size() & 7) << 1)};
  for (const auto& [type, payload] : messages) {
    out.insert(out.end(), {static_cast<std::uint8_t>(type | IS_DATA), 0, static_cast<std::uint8_t>(payload.size())});
    out.insert(out.end(), payload.begin(), payload.end());
  }
  return out;
}

void requests_seeds(const fs::path& dir) {
  constexpr int kCalls = 52;
  // 52 calls with three answer sizes give 156 files. Each has four parts, more than a call with a
  // single answer needs, and only the first one sets the echo bit.
  for (int call = 0; call < kCalls; ++call) {
    for (const std::size_t size : {std::size_t{8}, std::size_t{64}, std::size_t{200}}) {
      Bytes s = {0xFF, 0x00, 1, static_cast<std::uint8_t>(call), 3, 2};
      for (int i = 0; i < 4; ++i) s = cat({s, part_answer(size, i == 0)});
      write(dir, "call_" + std::to_string(call) + "_answers_" + std::to_string(size), s);
    }
  }
  // A fast download of one channel of 200 samples: the header, then the
  // blocks and the end of the channel.
  Bytes info(126, 0);
  info[0] = 1;
  sd::set_INT24(&info[1], 200);
  info[4] = 1;
  write(dir, "fast_download",
        cat({{0x40, 0x00, 1, 38, 0, 0}, part_answer(126, false), part_messages({{MSG_DARRAY_SET, sample_block(0, 100, 12, 0)},
                                                                              {MSG_DARRAY_SET, sample_block(100, 100, 8, 0)},
                                                                              {MSG_DARRAY_SET, darray_state(darsCHANNEL_COMPLETE)}})}));
  // The first part has samples 0 and 1 and then 4, so 2 and 3 are missing when the channel is
  // reported complete. The second part delivers exactly those two and closes the channel again.
  write(dir, "fast_download_gap",
        cat({{0x40, 0x00, 1, 39, 0, 0}, part_messages({{MSG_DARRAY_SET, sample_block(0, 2, 12, 0)},
                                                       {MSG_DARRAY_SET, sample_block(4, 1, 8, 0)},
                                                       {MSG_DARRAY_SET, darray_state(darsCHANNEL_COMPLETE)}}),
             part_messages({{MSG_DARRAY_SET, sample_block(2, 2, 3, 0)}, {MSG_DARRAY_SET, darray_state(darsCHANNEL_COMPLETE)}})}));
  // Firmware: the sign-on after the reset, the programming request's answer,
  // the blocks' answers as the boot manager streams them (written counts in
  // whole pages), the end of the image, the reset.
  const Bytes sign_on = text("DSP boot manager 2.04");
  // Unlike part_answer it takes a real payload and explicit flags, which the sign-on texts need.
  auto part_with = [](std::uint8_t flags, const Bytes& payload) {
    Bytes out = {flags, static_cast<std::uint8_t>(payload.size())};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  };
  {
    Bytes s = {0x40, 0x00, 1, 46, 100, 0};  // 800 bytes: 5 blocks
    s = cat({s, part_with(0x10, sign_on), part_answer(2)});
    // The counts run 256, 512, 768, 768, 768: the last 32 of the 800 bytes do not fill a page and
    // so are not reported as written until the end of the image.
    for (int b = 0; b < 5; ++b)
      s = cat({s, part_messages({{MSG_BOOT_MAN_PROG_BLOCK, block_answer(b, std::min(256 * (b + 1), 768))}})});
    s = cat({s, part_messages({{MSG_BOOT_MAN_PROG_BLOCK, block_answer(0, 800)}}), part_answer(1)});
    write(dir, "dsp_firmware", s);
    Bytes lossy = {0x40, 0x00, 1, 46, 100, 0};
    lossy = cat({lossy, part_with(0x10, sign_on), part_answer(2)});
    // Block 2 gets an empty part, so its answer is missing while the blocks after it are
    // confirmed. Its answer comes only after the loop, when the block has been sent again.
    for (int b = 0; b < 5; ++b)
      lossy = cat({lossy, b == 2 ? Bytes{0x00} : part_messages({{MSG_BOOT_MAN_PROG_BLOCK, block_answer(b, 0)}})});
    // The closing report names block 7, although the image has only blocks 0 to 4: what counts
    // there is the 800 written bytes.
    lossy = cat({lossy, part_messages({{MSG_BOOT_MAN_PROG_BLOCK, block_answer(2, 0)}}),
                 part_messages({{MSG_BOOT_MAN_PROG_BLOCK, block_answer(7, 800)}}), part_answer(1)});
    write(dir, "dsp_firmware_block_resent", lossy);
  }
  {
    Bytes s = {0x40, 0x10, 1, 47, 40, 0};  // 320 bytes: blocks 0 to 3
    s = cat({s, part_with(0x10, text("AVR boot manager 1.10")), part_answer(2)});
    // One two-byte answer per block; the sign-on text after the loop is the reply to the final
    // reset.
    for (int b = 0; b < 4; ++b) s = cat({s, part_answer(2)});
    s = cat({s, part_with(0x10, text("AVR boot manager 1.10 app ok"))});
    write(dir, "avr_firmware", s);
  }
  write(dir, "realtime_track_during_request",
        cat({{0xFF, 0x03, 2, 9, 0, 0, 0, 1, 0}, part_messages({{MSG_SAMPLE_INFO, counting(126, 1)}, {MSG_GET_PRC, counting(187, 0)},
                                                               {MSG_DIST_RESULTS, counting(93, 4)}, {MSG_TEXT, {'h', 'i', 0}}}),
             part_answer(1), part_answer(2)}));
  write(dir, "send_fails", {0xFF, 0x00, 3, 2, 0, 0, 37, 0, 0, 41, 0, 0, 0x01, 0x01});
}

// Simulator replies to the bridge: a byte that sets the reads, then the stream.
void bridge_seeds(const fs::path& dir) {
  // Objects follow each other with a line feed or with nothing between them. Braces and escaped
  // quotes inside the texts must not count as structure, or an object would end too early or too
  // late.
  write(dir, "open_connect_replies",
        cat({{0x05}, text("{\"Code\":200,\"Message\":\"Shot received {ok}\"}\n{\"Code\":201,\"Message\":\"Player Info\","
                          "\"Player\":{\"Handed\":\"RH\",\"Club\":\"DR\"}}{\"Code\":501,\"Message\":\"a \\\"quoted\\\" \\\\ brace }\"}")}));
  write(dir, "opengolfsim_replies", cat({{0x11}, text("{\"type\":\"device\",\"status\":\"ready\"}\r\n{\"type\":\"device\",\"status\":\"busy\"}")}));
  write(dir, "noise_between", cat({{0x02}, text("garbage]{\"Code\":200,\"list\":[{\"a\":[1,2]},{}]}]]}}x{\"Code\":20 0}{\"Code\":200,]}{\"Code\":201}")}));
  // The text has a valid surrogate pair followed by a lone high surrogate, and 1e400 is larger
  // than a double can hold.
  write(dir, "unicode_and_numbers",
        cat({{0x40}, text("{\"Message\":\"\\u00e9\\ud83c\\udfcc\\ud800 x\",\"Code\":2.01e2,\"n\":-0.0,\"big\":1e400,\"t\":true,\"f\":false,\"z\":null}")}));
  write(dir, "dropped_mid_object", cat({{0x83}, text("{\"Code\":200}{\"Message\":\"cut here, and then\"}{\"Code\":201}")}));
  // Forty arrays inside each other, to reach a limit on nesting depth rather than on length.
  write(dir, "deep", cat({{0x01}, text("{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}")}));
  write(dir, "empty", {0x00});
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong call ends here, before any directory has been created.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const fs::path root(argv[1]);
  // Each writer has its own subdirectory, so names used several times, such as empty or
  // fast_download, do not overwrite each other.
  frame_parser_seeds(root / "frame_parser");
  // Both decoder corpora come from the same function and differ only in their payload sizes. 0
  // leaves the control byte alone, and 512 fills the data array of a message.
  decoder_seeds(root / "decoders", {0, 1, 6, 11, 26, 36, 38, 76, 84, 93, 114, 126, 153, 166, 171, 187, 190, 512});
  decoder_seeds(root / "legacy_decoders", {0, 3, 6, 8, 26, 74, 93, 126, 153, 246, 512});
  score_packet_seeds(root / "score_packet");
  core_seeds(root / "quellon_dispatch");
  kelbry_seeds(root / "kelbry_control");
  requests_seeds(root / "quellon_requests");
  sample_file_seeds(root / "sample_file");
  shot_file_seeds(root / "shot_file");
  packet_input_seeds(root / "packet_input");
  bridge_seeds(root / "bridge_replies");
  return 0;
}
