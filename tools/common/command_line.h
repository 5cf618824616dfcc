// Running a tool's CLI11 command line the same way in every tool: help and
// version on stdout with exit 0, any parse error on stderr with a pointer to
// the help of the command that refused it, exit 2.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace tools {

constexpr int kExitUsageError = 2;

// Parses argv into `app`. Returns -1 when parsing succeeded and the tool
// should go on, else the exit status (0 after --help or --version).
int parse_command_line(CLI::App& app, int argc, char** argv);

// The command path of the innermost subcommand given ("quellon params set").
std::string command_path(const CLI::App& app);

// An option callback's refusal: CLI11 reports it as a usage error.
[[noreturn]] void refuse(const std::string& message);

}  // namespace tools
