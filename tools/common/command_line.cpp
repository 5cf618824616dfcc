/*
 * Turns the outcome of a CLI11 parse, which arrives as an exception, into printed text and an exit
 * status. Both help and error text depend on innermost, which walks down to the command given; the
 * full name is then rebuilt by walking back up through the parents.
 */
#include "command_line.h"

#include <cstdio>
#include <iostream>

namespace tools {

namespace {

// Returns the app itself when no subcommand was parsed, so the result is never null.
const CLI::App* innermost(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands())
    if (sub->parsed()) return innermost(*sub);
  return &app;
}

}  // namespace

std::string command_path(const CLI::App& app) {
  std::string path;
  const CLI::App* a = innermost(app);
  while (a != nullptr) {
    // Names are put in front while climbing: "set", then "params set", then "quellon params set".
    path = a->get_name() + (path.empty() ? "" : " " + path);
    a = a->get_parent();
  }
  return path;
}

int parse_command_line(CLI::App& app, int argc, char** argv) {
  // Help and version requests also derive from ParseError, so its handler must stay last or they
  // would exit with 2.
  try {
    app.parse(argc, argv);
    return -1;
  } catch (const CLI::CallForHelp&) {
    // The help of the command the user asked about, not the tool's.
    const CLI::App* sub = innermost(app);
    std::string parents;
    for (const CLI::App* a = sub->get_parent(); a != nullptr; a = a->get_parent())
      parents = a->get_name() + (parents.empty() ? "" : " " + parents);
    std::cout << sub->help(parents) << "\n";
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::cout << app.help("", CLI::AppFormatMode::All) << "\n";
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::cout << app.version() << "\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    std::cerr << app.get_name() << ": " << e.what() << "\n(" << command_path(app) << " --help shows the usage)\n";
    return kExitUsageError;
  }
}

void refuse(const std::string& message) { throw CLI::ValidationError(message); }

}  // namespace tools
