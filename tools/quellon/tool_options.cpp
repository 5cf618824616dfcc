/*
 * Builds the tool's command line as a CLI11 tree and, after the parse, reduces it to one command
 * name and a flat list of words. build_command_line must run first: it ties options to fields of
 * one Options object by reference, so that object has to outlive the parse. Values with a range or
 * a fixed choice of words go through callbacks that call refuse. Positional words of whichever
 * command was given gather in o.args, and finish_command_line later puts the action's name in
 * front of them.
 */
#include "tool_options.h"

#include <cstdint>

#include "command_line.h"
#include "numbers.h"

namespace quellon_tool {

namespace {

using tools::refuse;

// CLI11 copies settings such as fallthrough and the footer from a parent when a subcommand is
// created, so actions below a command start with its settings. "list" opens no connection and
// therefore gets no footer about one.
CLI::App* command(CLI::App& parent, const std::string& name, const std::string& description) {
  CLI::App* sub = parent.add_subcommand(name, description);
  sub->fallthrough();  // the connection and output options may also follow the command
  if (name != "list")
    sub->footer("The connection (--tcp, --com, --port, --usb or --sim) and --progress go before or after the "
                "command; quellon --help lists them.");
  return sub;
}

void json_flag(CLI::App* app, Options& o, const char* what = "JSON instead of text") {
  app->add_flag("--json", o.json, what);
}

// The lower bound of 0.001 keeps 0 free to mean that the option was not given: "--timeout 0" is
// refused instead of being taken for the default. The callback keeps a reference to o and runs
// during the parse, long after this function has returned.
void seconds_option(CLI::App* app, Options& o, const std::string& what) {
  app->add_option_function<std::string>(
         "--timeout",
         [&o](const std::string& v) {
           if (!tools::parse_decimal(v, 0.001, 1e6, o.timeout_s)) refuse("--timeout wants a number of seconds");
         },
         what)
      ->type_name("S");
}

// A required positional word, appended to the command's words in order.
void positional(CLI::App* app, Options& o, const std::string& name, const std::string& what) {
  // The callback appends, where an option bound straight to o.args would replace the vector. That
  // is what lets two positionals of one command share it.
  app->add_option_function<std::string>(name, [&o](const std::string& v) { o.args.push_back(v); }, what)
      ->required()
      ->type_name("");
}

// Several commands bind the same o.output. Only one command is accepted per run, so they cannot
// overwrite each other's value.
void output_option(CLI::App* app, Options& o, bool required) {
  auto* opt = app->add_option("-o,--output", o.output, "file to write (- for standard output)")->type_name("FILE");
  if (required) opt->required();
}

}  // namespace

void build_command_line(CLI::App& app, Options& o) {
  // Exactly one command per run; a call without a command is a parse error.
  app.require_subcommand(1);
  app.fallthrough();
  add_connection_options(app, o.conn);
  app.add_option_function<std::string>(
         "--progress",
         [&o](const std::string& v) {
           // The words are compared exactly, so "Always" is refused. Without the option, the
           // initial Progress::Auto stays.
           if (v == "auto") o.progress = Progress::Auto;
           else if (v == "always") o.progress = Progress::Always;
           else if (v == "never") o.progress = Progress::Never;
           else refuse("--progress wants auto, always or never");
         },
         "progress bar on stderr for long operations: auto (when a terminal), always or never")
      ->type_name("WHEN")
      ->group("Output");

  CLI::App* list = command(app, "list", "radar bridges on this computer: serial ports and USB devices (no connection)");
  json_flag(list, o);

  json_flag(command(app, "info", "identification of both processors, versions, state, battery"), o);
  json_flag(command(app, "state", "device state of the target and the armed state"), o);
  command(app, "arm", "arm the radar: it measures the next shot");
  command(app, "disarm", "disarm the radar");

  CLI::App* watch = command(app, "watch", "arm, print each shot, re-arm; Ctrl-C disarms and closes");
  json_flag(watch, o, "JSON Lines: one object per shot and per change of the link");
  watch->add_option_function<std::string>(
      "--count",
      [&o](const std::string& v) {
        std::int64_t n = 0;
        // Zero is accepted and equals the field's initial value, so "--count 0" behaves as if the
        // option were absent. The upper limit of 1000000 keeps the cast to int lossless.
        if (!tools::parse_decimal(v, 0, 1000000, n)) refuse("--count wants a number of shots");
        o.count = static_cast<int>(n);
      },
      "stop after N shots")->type_name("N");
  seconds_option(watch, o, "stop after S seconds");
  watch->add_flag("--reconnect", o.reconnect, "when the link is lost, connect again, re-arm and go on");

  CLI::App* params = command(app, "params", "the target's radar parameters");
  params->require_subcommand(1);
  json_flag(command(*params, "get", "print the parameters"), o);
  CLI::App* params_set = command(*params, "set", "change parameters (read, change, write back) and print them");
  // Bound to the whole vector, so one call can carry several changes: "params set 5=42 6=1" leaves
  // {"5=42", "6=1"} in o.args. Only the presence of a word is checked here; splitting at "=" and
  // the index range are left to the user of the words.
  params_set->add_option("INDEX=VALUE", o.args, "parameter index 0 to 33 and its new value")->required()->type_name("");
  json_flag(params_set, o);

  CLI::App* dparam = command(app, "dparam", "dynamic parameters of the target");
  dparam->require_subcommand(1);
  CLI::App* dparam_get = command(*dparam, "get", "print dynamic parameters");
  dparam_get->add_option("ID", o.args, "identifiers 0 to 255")->required()->type_name("");
  json_flag(dparam_get, o);
  CLI::App* dparam_set = command(*dparam, "set", "set a dynamic parameter; a value with \".\" or \"e\" is a float");
  // The order of these two calls is the order of the words: "dparam set 7 1.5" becomes {"set",
  // "7", "1.5"}. Swapping them would hand the value over as the identifier.
  positional(dparam_set, o, "ID", "identifier 0 to 255");
  positional(dparam_set, o, "VALUE", "the new value");

  CLI::App* tilt = command(app, "tilt", "the radar's tilt");
  tilt->require_subcommand(1);
  json_flag(command(*tilt, "get", "print the tilt in degrees"), o);
  // Since o.args is a vector, CLI11 would accept any number of words; expected(1) limits it to a
  // single angle.
  command(*tilt, "set", "set the tilt")->add_option("DEGREES", o.args, "-90 to 90")->required()->expected(1)->type_name("");

  CLI::App* samples = command(app, "samples", "raw samples of the last shot");
  samples->require_subcommand(1);
  CLI::App* download = command(*samples, "download", "download the samples into a sample file");
  download->add_flag("--fast", o.fast, "the fast transfer (signal processor only)");
  // The samples need a named destination, so -o is required here, while the track and club
  // downloads may go without it.
  output_option(download, o, true);
  command(*samples, "upload", "upload a sample file for reprocessing")
      ->add_option("FILE", o.args, "a file written by samples download")
      ->type_name("")
      ->required()
      ->expected(1);

  CLI::App* track = command(app, "track", "processed ball track of the last shot");
  track->require_subcommand(1);
  output_option(command(*track, "download", "download the track as JSON"), o, false);
  CLI::App* club = command(app, "club", "club data of the last shot");
  club->require_subcommand(1);
  output_option(command(*club, "download", "download the club data as JSON"), o, false);

  CLI::App* firmware = command(app, "firmware", "firmware of the signal processor or the microcontroller");
  firmware->require_subcommand(1);
  CLI::App* write = command(*firmware, "write", "write a firmware image through the boot manager");
  write->add_option("IMAGE", o.args, "the image file")->required()->expected(1)->type_name("");
  write->add_flag("--avr", o.avr, "the microcontroller's firmware");
  write->add_option("--info", o.info, "text passed to the boot manager (at most 508 characters)")->type_name("TEXT");

  add_bridge_command(app, o);

  CLI::App* raw = command(app, "raw", "send one message to the target, print the answer (--tcp, --com, --port, --sim)");
  positional(raw, o, "TYPE", "message name (MSG_ARM) or type (decimal, or hex with 0x)");
  // Inserts at the end so that TYPE, stored by the positional before it, stays first. The option
  // is not required: a message without payload gives a list holding TYPE alone.
  raw->add_option_function<std::vector<std::string>>(
         "HEX", [&o](const std::vector<std::string>& v) { o.args.insert(o.args.end(), v.begin(), v.end()); },
         "payload bytes in hex")
      ->type_name("");
  seconds_option(raw, o, "wait this long for the answer");
  json_flag(raw, o);
  // Last, so the commands do not inherit it: the tool's help only.
  app.footer(
      "Each command has its own --help (quellon watch --help); man quellon shows them all.\n"
      "Numbers are decimal (a leading zero is still decimal).\n"
      "Exit status: 0 success, 1 device or link error, 2 usage error.");
}

// Call once the parse has succeeded. For "params set 5=42" the command is "params", the action
// "set" comes first in words and the arguments follow: {"set", "5=42"}. A command without actions,
// such as raw, gets its arguments alone. Clearing words first means a second call does not double
// them.
void finish_command_line(const CLI::App& app, Options& o) {
  o.words.clear();
  for (const CLI::App* sub : app.get_subcommands()) {
    if (!sub->parsed()) continue;
    o.command = sub->get_name();
    for (const CLI::App* action : sub->get_subcommands())
      if (action->parsed()) o.words.push_back(action->get_name());
  }
  o.words.insert(o.words.end(), o.args.begin(), o.args.end());
}

}  // namespace quellon_tool
