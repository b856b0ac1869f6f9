// The command-line tool: composes riffs and prints them as text tablature or JSON lines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace riff::cli {

// Exit statuses: 0 success, 2 a bad argument.
inline constexpr int kBadArgument = 2;

// Runs the tool on the arguments (without the program name), writing to the given streams.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace riff::cli
