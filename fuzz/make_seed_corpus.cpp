// Writes the seed corpus of every harness into <dir>/<harness>/: the worked
// frames and their damaged forms, decoder payloads of the record sizes, and
// score packets built as the scoring equipment sends them. Run by hand when
// seeds change (see README.md); the corpus itself is committed.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/frame_encoder.h"
#include "rallimo/test/packet_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

void write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes encode(std::uint8_t dest, std::uint8_t from, std::uint8_t type, const Bytes& payload) {
  TRadarMessage m{};
  m.Destination = dest;
  m.From = from;
  m.MsgType = type;
  m.Size = static_cast<std::uint16_t>(payload.size());
  for (std::size_t i = 0; i < payload.size(); ++i) m.Data[i] = payload[i];
  sd::FrameEncoder e;
  if (!e.TxDeviceMessage(m)) return {};
  return Bytes(e.data(), e.data() + e.size());
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes counting(std::size_t n, std::uint8_t start = 0) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(start + i);
  return b;
}

void frame_parser_seeds(const fs::path& dir) {
  const Bytes connect = {0xF0, 0x30, 0x10, 0x28, 0x00, 0x68, 0xF1};
  const Bytes acked = {0xF0, 0x30, 0x10, 0x95, 0x02, 0x10, 0x28, 0x01, 0x0F, 0xF1};
  const Bytes escaped = {0xF0, 0x40, 0x10, 0x97, 0x03, 0xFD, 0x01, 0x00, 0xFD, 0x03, 0x02, 0xE8, 0xF1};
  write(dir, "worked_no_payload", connect);
  write(dir, "worked_two_bytes", acked);
  write(dir, "worked_escapes", escaped);
  write(dir, "worked_all_three", cat({connect, acked, escaped}));
  write(dir, "truncated_half", Bytes(escaped.begin(), escaped.begin() + 6));
  write(dir, "truncated_before_end", Bytes(acked.begin(), acked.end() - 1));
  Bytes bad = acked;
  bad[7] ^= 1;
  write(dir, "bad_checksum", bad);
  write(dir, "start_inside_frame", cat({Bytes(acked.begin(), acked.begin() + 5), connect}));
  write(dir, "end_after_three_bytes", {0xF0, 0x30, 0x10, 0x28, 0xF1});
  write(dir, "escape_then_end", {0xF0, 0x30, 0x10, 0x28, 0xFD, 0xF1, 0x68, 0xF1});
  write(dir, "escape_then_start", cat({{0xF0, 0x30, 0xFD}, connect}));
  write(dir, "escape_codes_0_to_9", cat({{0xF0, 0x30, 0x10, 0x97, 0x0A}, {0xFD, 0, 0xFD, 5, 0xFD, 9, 0xFD, 0xFA}, {0x01, 0x02, 0xF1}}));
  write(dir, "noise_between_frames", cat({{0x00, 0xF1, 0xFD, 0x55}, connect, {0xFA, 0xFA}, acked}));
  write(dir, "plain_ack_byte_inside", cat({{0xF0, 0x30, 0x10, 0x97, 0x01, 0xFA}, {0x02, 0x9B, 0xF1}}));
  write(dir, "size_byte_above_carried", encode(0x30, 0x10, 0x95, {0xFF, 0x01}));
  write(dir, "type_without_data_bit", {0xF0, 0x30, 0x10, 0x15, 0x05, 0x00, 0x5A, 0xF1});
  write(dir, "payload_255_reserved", encode(0x30, 0x30, 0x54, Bytes(255, 0xFD)));
  write(dir, "payload_255_counting", encode(0x30, 0x30, 0x54, counting(255)));
  write(dir, "payload_1_each_reserved", cat({encode(0x30, 0x30, 0x63, {0xF0}), encode(0x30, 0x30, 0x63, {0xF1}),
                                             encode(0x30, 0x30, 0x63, {0xFA}), encode(0x30, 0x30, 0x63, {0xFD})}));
  write(dir, "dist_results_frame", encode(0x10, 0x30, MSG_DIST_RESULTS, counting(93, 0x40)));
  Bytes overflow = {0xF0};
  overflow.insert(overflow.end(), 2100, 0x11);
  overflow.push_back(0xF1);
  write(dir, "overflow_2100_plain", overflow);
  Bytes overflow_usb = {0xF0};
  for (int i = 0; i < 300; ++i) overflow_usb.insert(overflow_usb.end(), {0x22, 0xFD, 0x03});
  overflow_usb.push_back(0xF1);
  write(dir, "overflow_escaped_600", cat({overflow_usb, connect}));
  write(dir, "long_plain_runs", cat({{0xF0, 0x30, 0x10, 0xE0, 0xC8}, counting(200, 0x01), {0x00, 0x00, 0xF1}, connect}));
  write(dir, "record_header_only", {0x30, 0x10, 0x15, 0x00});
  write(dir, "record_size_200", cat({{0x30, 0x10, 0x54, 200}, counting(200, 0xE0)}));
  write(dir, "empty", {});
  write(dir, "single_start", {0xF0});
}

// Decoder inputs: a control byte, then the payload.
void decoder_seeds(const fs::path& dir, const std::vector<std::size_t>& sizes) {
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
  Bytes half = {0x40};
  const Bytes c = counting(200, 3);
  half.insert(half.end(), c.begin(), c.end());
  write(dir, "size_halved", half);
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
  write(dir, "deuce_game", PacketBuilder().codes("AAABBBABAB").build());
  write(dir, "set_to_a", PacketBuilder().codes(games_for('A', 6)).build());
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
  Bytes shortest = PacketBuilder().build();
  shortest.resize(99);
  write(dir, "length_99", shortest);
  shortest.resize(98);
  write(dir, "length_98", shortest);
  write(dir, "length_2000", PacketBuilder().codes(std::string(1599, 'N')).build());
  write(dir, "length_2001", PacketBuilder().codes(std::string(1600, 'N')).build());
  Bytes zeros = PacketBuilder().codes("AAAB").build();
  zeros.insert(zeros.end(), 300, 0);
  write(dir, "trailing_zeros", zeros);
  write(dir, "court_byte_above_48", PacketBuilder().court(200).codes("A").build());
  write(dir, "garbage_codes", PacketBuilder().codes(std::string("\x01\xFF<>Z9S\x80", 9)).build());
  write(dir, "empty", {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const fs::path root(argv[1]);
  frame_parser_seeds(root / "frame_parser");
  decoder_seeds(root / "decoders", {0, 1, 6, 11, 26, 36, 38, 76, 84, 93, 114, 126, 153, 166, 171, 187, 190, 512});
  decoder_seeds(root / "legacy_decoders", {0, 3, 6, 8, 26, 74, 93, 126, 153, 246, 512});
  score_packet_seeds(root / "score_packet");
  return 0;
}
