// radarsim's command line: every option is accepted with its value, takes
// effect, and is documented in --help.
#include "radarsim_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using radarsim::Options;

// Runs the real parser on a list of words. The program name goes in first because the parser skips
// argv[0], and it must be inserted before the pointers are taken, since the insertion moves the
// strings. args is a copy because argv needs writable characters; the pointers stay valid for the
// whole call.
bool parse(std::vector<std::string> args, Options& o, std::string& error) {
  args.insert(args.begin(), "radarsim");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return radarsim::parse_options(static_cast<int>(argv.size()), argv.data(), o, error);
}

// The option's name stands alone in the help ("  --delay S", "  -v,--verbose"),
// not only as the start of another ("--delay-answers").
bool documented(const std::string& usage, const std::string& name) {
  // Tries each occurrence until one stands alone. For "--delay", the hit inside "--delay-answers"
  // is followed by "-" and is passed over. In "-v,--verbose" the comma counts as a border, so both
  // names are found.
  for (std::size_t at = usage.find(name); at != std::string::npos; at = usage.find(name, at + 1)) {
    // The start and the end of the text count as spaces, which also keeps the index from running
    // outside the string.
    const char before = at == 0 ? ' ' : usage[at - 1];
    const char after = at + name.size() < usage.size() ? usage[at + name.size()] : ' ';
    if ((before == ' ' || before == ',') && (after == ' ' || after == ',' || after == '\n')) return true;
  }
  return false;
}

// Uses --pty because a parse without a link fails; the other settings are left at their defaults.
TEST(RadarsimOptions, DefaultsPaceShotsAndServeTheBootManagers) {
  Options o;
  std::string error;
  ASSERT_TRUE(parse({"--pty"}, o, error)) << error;
  // A lower bound and not the exact 3 s, so the default can be tuned without breaking the test as
  // long as it stays at 2 s or more.
  EXPECT_GE(o.shots.delay, 2s);  // one shot every few seconds with a host that re-arms
  EXPECT_TRUE(o.boot_manager);
}

// Each row is parsed on its own, then checked for its effect and for its name in the help. A new
// option needs a row here, as the table is written by hand and not derived from the parser.
TEST(RadarsimOptions, EveryOptionTakesEffectAndIsDocumented) {
  struct Case {
    std::vector<std::string> args;  // the option (documented as args[0]) and its value
    std::function<bool(const Options&)> took_effect;
  };
  const Case cases[] = {
      {{"--tcp", "0.0.0.0:5000"}, [](const Options& o) { return o.link == Options::Link::Tcp && o.host == "0.0.0.0" && o.port == 5000; }},
      {{"--pty"}, [](const Options& o) { return o.link == Options::Link::Pty; }},
      {{"--shot", "wedge"}, [](const Options& o) { return o.shot_name == "wedge"; }},
      {{"--shots", "my.jsonl"}, [](const Options& o) { return o.shots_file == "my.jsonl"; }},
      {{"--delay", "0.05"}, [](const Options& o) { return o.shots.delay == 50ms; }},
      {{"--auto-shot", "2"}, [](const Options& o) { return o.shots.auto_interval == 2000ms; }},
      {{"--no-shot-on-arm"}, [](const Options& o) { return !o.shots.shoot_after_arm; }},
      {{"--disarm-after-shot"}, [](const Options& o) { return o.shots.disarm_after_shot; }},
      {{"--results", "both"}, [](const Options& o) { return o.shots.send_results && o.shots.send_results2; }},
      {{"--results", "1"}, [](const Options& o) { return o.shots.send_results && !o.shots.send_results2; }},
      {{"--track"}, [](const Options& o) { return o.shots.send_track; }},
      {{"--club"}, [](const Options& o) { return o.shots.send_club; }},
      {{"--speed-profile"}, [](const Options& o) { return o.shots.send_speed_profile; }},
      {{"--spin"}, [](const Options& o) { return o.shots.send_spin; }},
      {{"--resend-interval", "0.5"}, [](const Options& o) { return o.shots.resend_interval == 500ms; }},
      {{"--resend-count", "7"}, [](const Options& o) { return o.shots.resend_count == 7; }},
      {{"--seed", "99"}, [](const Options& o) { return o.faults.seed == 99u; }},
      {{"--drop", "0.25"}, [](const Options& o) { return o.faults.drop_answer == 0.25; }},
      {{"--delay-answers", "1"}, [](const Options& o) { return o.faults.delay_answer == 1.0; }},
      {{"--answer-delay", "2"}, [](const Options& o) { return o.faults.answer_delay == 2000ms; }},
      {{"--duplicate", "0.5"}, [](const Options& o) { return o.faults.duplicate_answer == 0.5; }},
      {{"--wrong-sender", "0.5"}, [](const Options& o) { return o.faults.wrong_sender == 0.5; }},
      {{"--garbage", "0.5"}, [](const Options& o) { return o.faults.garbage == 0.5; }},
      {{"--corrupt", "0.5"}, [](const Options& o) { return o.faults.corrupt_checksum == 0.5; }},
      {{"--split", "0.5"}, [](const Options& o) { return o.faults.split_writes == 0.5; }},
      {{"--close-after", "4"}, [](const Options& o) { return o.faults.close_after_frames == 4; }},
      {{"--verbose"}, [](const Options& o) { return o.verbose; }},
      {{"-v"}, [](const Options& o) { return o.verbose; }},
      {{"--help"}, [](const Options& o) { return o.help; }},
      {{"-h"}, [](const Options& o) { return o.help; }},
      {{"--version"}, [](const Options& o) { return o.version; }},
      {{"--no-boot-manager"}, [](const Options& o) { return !o.boot_manager; }},
  };
  const std::string usage = radarsim::usage_text();
  for (const Case& c : cases) {
    // Names the option in any failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    // Other options need a link to be accepted. --tcp must not get one added, because the two
    // links exclude each other.
    if (c.args[0] != "--tcp" && c.args[0] != "--pty") args.push_back("--pty");
    // A fresh object per row, so a field set by an earlier option cannot make a later one pass.
    Options o;
    std::string error;
    ASSERT_TRUE(parse(args, o, error)) << error;
    EXPECT_TRUE(c.took_effect(o));
    EXPECT_TRUE(documented(usage, c.args[0])) << usage;
  }
}

// Apart from the rows that test the link itself, each starts with a valid --pty, so the missing
// link cannot be the cause of the refusal.
TEST(RadarsimOptions, RefusesWhatItCannotUse) {
  // 70000 lies above the port limit of 65535, and 1.5 above the limit of 1 for a probability. The
  // hexadecimal rows cover both number paths: an ordinary option and the port inside --tcp.
  const std::vector<std::vector<std::string>> cases = {
      {},                             // no link
      {"--tcp", "127.0.0.1"},         // no port
      {"--tcp", "127.0.0.1:70000"},   // port out of range
      {"--pty", "--drop", "1.5"},     // not a probability
      {"--pty", "--delay", "soon"},   // not a number
      {"--pty", "--results", "3"},    // no such form
      {"--pty", "--seed"},            // value missing
      {"--pty", "--frobnicate"},      // unknown
      {"--pty", "--seed", "0x10"},    // numbers are decimal
      {"--tcp", "127.0.0.1:0x50"},
  };
  for (const auto& args : cases) {
    Options o;
    std::string error;
    // An empty vector has no back(), so the row without arguments prints an empty text instead.
    EXPECT_FALSE(parse(args, o, error)) << (args.empty() ? "" : args.back());
    // The message is what the user gets to see on a refusal, so failing without one counts as an
    // error too.
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
