/*
 * Declares radarsim's options with CLI11 and parses argv into one Options object. make_app builds
 * the parser with callbacks that write into the caller's Options; parse_options runs it and turns
 * parse errors into a message, while usage_text builds the same parser only to print its help, so
 * the help and the accepted options cannot drift apart. Numeric options pass through number, which
 * checks the range before the value is converted and stored. The link is checked last, after
 * parsing, because help and version requests need none.
 */
#include "radarsim_options.h"

#include <chrono>
#include <cstdint>
#include <memory>

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "numbers.h"

namespace radarsim {

namespace {

using tools::refuse;

// Adding 0.5 before the cut rounds to the nearest millisecond: 0.05 gives 50.5 and then 50. This
// works for values of zero or more, which the callers' ranges ensure. The smallest resend
// interval, 0.001, still becomes 1 ms and not 0.
std::chrono::milliseconds ms(double seconds) {
  return std::chrono::milliseconds(static_cast<long long>(seconds * 1000.0 + 0.5));
}

// A number option: decimal, within [lo, hi], handed to `set`.
template <typename Set>
CLI::Option* number(CLI::App& app, const std::string& name, double lo, double hi, const std::string& what, Set set,
                    const std::string& type = "S") {
  // The callback runs during the parse, when this function's arguments are gone, so it keeps name,
  // the limits and set by value. What set itself refers to must still live then.
  return app
      .add_option_function<std::string>(
          name,
          [name, lo, hi, set](const std::string& v) {
            double d = 0;
            if (!tools::parse_decimal(v, lo, hi, d)) refuse(name + ": not a number in range: " + v);
            set(d);
          },
          what)
      ->type_name(type);
}

void parse_tcp(const std::string& hp, Options& o) {
  const auto colon = hp.rfind(':');
  std::int64_t port = 0;
  if (colon == std::string::npos || !tools::parse_decimal(hp.substr(colon + 1), 0, 65535, port))
    refuse("--tcp wants HOST:PORT, got " + hp);
  o.link = Options::Link::Tcp;
  o.host = hp.substr(0, colon);
  o.port = static_cast<int>(port);
}

// CLI::App cannot be copied, hence the pointer. The callbacks and bound flags refer to o, so o
// must outlive the returned parser.
std::unique_ptr<CLI::App> make_app(Options& o) {
  auto app = std::make_unique<CLI::App>(
      "A simulated golf radar (signal processor 0x30 and microcontroller 0x40 behind one link).\n"
      "Runs until interrupted (SIGINT or SIGTERM).",
      "radarsim");
  app->set_help_flag("-h,--help", "this text");
  app->add_flag("--version", o.version, "the version");
  app->footer(
      "Shot files: JSON Lines, one shot per line; either flat hand-written shots\n"
      "({\"ball_speed\": 71, \"launch_elev\": 11.5, \"backspin\": 2500}) or a recording of\n"
      "quellon watch --json as it stands (status lines are skipped). Numbers are decimal.");

  const std::string link = "Link (one of)";
  auto* tcp = app->add_option_function<std::string>("--tcp", [&o](const std::string& v) { parse_tcp(v, o); },
                                                    "listen on TCP (port 0: any free port); prints 'listening on "
                                                    "HOST:PORT'; serves one connection at a time")
                  ->option_text("HOST:PORT")
                  ->group(link);
  auto* pty = app->add_flag_callback("--pty", [&o] { o.link = Options::Link::Pty; },
                                     "create a pseudo-terminal; prints 'pty PATH' (the slave, usable with quellon "
                                     "--port PATH)")
                  ->option_text(" ")
                  ->group(link);
  // Giving both links is a parse error, so the order of the two on the command line never decides.
  // Giving neither is caught in parse_options.
  tcp->excludes(pty);

  const std::string shots = "Shots";
  app->add_option("--shot", o.shot_name, "always this built-in shot: driver, 7-iron or wedge (default: all in turn)")
      ->type_name("NAME")
      ->group(shots);
  app->add_option("--shots", o.shots_file, "shots from a file of JSON lines, played in turn")
      ->type_name("FILE")
      ->group(shots);
  // The default named in the help is not set here: parse_options stores it before the parse, and
  // this callback then overwrites it.
  number(*app, "--delay", 0, 3600, "from arming (or reprocessing) to the shot (default 3)",
         [&o](double d) { o.shots.delay = ms(d); })
      ->group(shots);
  number(*app, "--auto-shot", 0.01, 3600,
         "shoot again this often while armed (default: one shot per arm); with --no-shot-on-arm the first comes "
         "this long after arming",
         [&o](double d) { o.shots.auto_interval = ms(d); })
      ->group(shots);
  // A plain flag would set the field to true; the callback is needed because this option clears
  // it.
  app->add_flag_callback("--no-shot-on-arm", [&o] { o.shots.shoot_after_arm = false; }, "arming alone does not shoot")
      ->group(shots);
  app->add_flag("--disarm-after-shot", o.shots.disarm_after_shot, "disarm after each shot")->group(shots);
  app->add_option_function<std::string>(
         "--results",
         [&o](const std::string& f) {
           if (f != "1" && f != "2" && f != "both") refuse("--results wants 1, 2 or both");
           // Each form is switched on unless the other alone was asked for: "1" gives true and
           // false, "2" gives false and true, "both" gives true twice.
           o.shots.send_results = f != "2";
           o.shots.send_results2 = f != "1";
         },
         "2 (MSG_DIST_RESULTS2, default), 1 (MSG_DIST_RESULTS) or both")
      ->type_name("FORM")
      ->group(shots);
  app->add_flag("--track", o.shots.send_track, "send the realtime track before the results")->group(shots);
  app->add_flag("--club", o.shots.send_club, "send the club summary after the results")->group(shots);
  app->add_flag("--speed-profile", o.shots.send_speed_profile, "send the club speed profile")->group(shots);
  app->add_flag("--spin", o.shots.send_spin, "send the spin table")->group(shots);
  number(*app, "--resend-interval", 0.001, 60, "resend unacknowledged results this often (default 0.25)",
         [&o](double d) { o.shots.resend_interval = ms(d); })
      ->group(shots);
  number(*app, "--resend-count", 0, 1000, "resends before giving up (default 3)",
         [&o](double d) { o.shots.resend_count = static_cast<int>(d); }, "N")
      ->group(shots);

  const std::string device = "Device";
  app->add_flag_callback("--no-boot-manager", [&o] { o.boot_manager = false; },
                         "no boot managers: firmware writes find no unit to program")
      ->group(device);

  const std::string faults = "Faults (probabilities 0 to 1; deterministic for a seed)";
  // The upper limit is the largest 32-bit unsigned value, which a double holds exactly, so the
  // cast cannot overflow.
  number(*app, "--seed", 0, 4294967295.0, "seed of the fault dice (default 1)",
         [&o](double d) { o.faults.seed = static_cast<std::uint32_t>(d); }, "N")
      ->group(faults);
  // One row per probability, with a pointer to the field it sets. A new one needs only a row here;
  // the loop below gives it the range 0 to 1 and the help group.
  const struct {
    const char* name;
    const char* what;
    double sd::sim::FaultConfig::*member;
  } probabilities[] = {
      {"--drop", "drop answers", &sd::sim::FaultConfig::drop_answer},
      {"--delay-answers", "delay answers by --answer-delay", &sd::sim::FaultConfig::delay_answer},
      {"--duplicate", "answer twice", &sd::sim::FaultConfig::duplicate_answer},
      {"--lose-acks", "do not hear the host's acknowledgements of shot results (they are resent)",
       &sd::sim::FaultConfig::lose_ack},
      {"--wrong-sender", "answer from the other processor's address", &sd::sim::FaultConfig::wrong_sender},
      {"--garbage", "idle bytes between frames", &sd::sim::FaultConfig::garbage},
      {"--corrupt", "wrong checksums", &sd::sim::FaultConfig::corrupt_checksum},
      {"--split", "frames written in pieces of 1 to 3 bytes", &sd::sim::FaultConfig::split_writes},
  };
  for (const auto& p : probabilities) {
    // Copied so that the callback can capture it by value. The table and p are gone when make_app
    // returns, but the callbacks run later, in the parse.
    const auto member = p.member;
    number(*app, p.name, 0, 1, p.what, [&o, member](double d) { o.faults.*member = d; }, "P")->group(faults);
  }
  number(*app, "--answer-delay", 0, 3600, "delay of delayed answers (default 1.2, beyond the host's limit)",
         [&o](double d) { o.faults.answer_delay = ms(d); })
      ->group(faults);
  // The limit of 1e9 stays below the largest 32-bit int, so the cast to int fits.
  number(*app, "--close-after", 0, 1e9, "close the TCP connection after N frames",
         [&o](double d) { o.faults.close_after_frames = static_cast<int>(d); }, "N")
      ->group(faults);

  app->add_flag("-v,--verbose", o.verbose, "print every frame received and sent, with times")->group("Other");
  return app;
}

}  // namespace

// Needs an Options only because the parser binds to one; nothing is parsed into it, and it lives
// until the text has been made.
std::string usage_text() {
  Options o;
  return make_app(o)->help();
}

// The default delay is stored before the parse so that --delay can replace it. It also overwrites
// a delay the caller may have put into o.
bool parse_options(int argc, char** argv, Options& o, std::string& error) {
  o.shots.delay = ms(kDefaultDelaySeconds);
  auto app = make_app(o);
  try {
    app->parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from ParseError in CLI11, so its handler must stand first or --help
    // would be reported as an error. The exception ends the parse early, which is why the link
    // check below is not reached.
    o.help = true;
    return true;
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return false;
  }
  // --version is an ordinary flag and does not stop the parse, so it has to be excused from the
  // link check here.
  if (!o.help && !o.version && o.link == Options::Link::None) {
    error = "give --tcp HOST:PORT or --pty";
    return false;
  }
  return true;
}

}  // namespace radarsim
