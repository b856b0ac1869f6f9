// The command line of a build-time tool, read with CLI11.
#pragma once

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace riff::tools {

// Parses the arguments. --help prints the help on standard output (status 0, or 1 when it
// cannot be written); a bad argument is one line on standard error, named by the tool (status
// 2). Returns that status, or nothing when the tool is to go on.
inline std::optional<int> parseToolArguments(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help() << std::flush;
    return std::cout ? 0 : 1;
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::cerr << app.get_name() << ": " << message << " (see " << app.get_name() << " --help)\n";
    return 2;
  }
  return std::nullopt;
}

}  // namespace riff::tools
