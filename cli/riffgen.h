// The command-line tool: composes riffs and prints them as text tablature or JSON lines.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace riff::cli {

// Exit statuses: 0 success, 1 a failure (the output cannot be written, the synthesiser fails),
// 2 a bad argument.
inline constexpr int kFailure = 1;
inline constexpr int kBadArgument = 2;

// Runs the tool on the arguments (without the program name), reading a riff given as "-" from
// `in` and writing to `out` and `err`. Every error gets one line on `err` and its exit status;
// no exception escapes.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

// The same with std::cin as `in`.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace riff::cli
