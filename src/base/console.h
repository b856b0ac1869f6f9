// The diagnostic console: takes text lines. A function that reports takes one by reference; a
// caller with nothing to report to passes a NullConsole.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace riff {

class Console {
 public:
  virtual ~Console() = default;
  // Writes one line (without its newline).
  virtual void line(std::string_view text) = 0;
};

// Discards every line.
class NullConsole final : public Console {
 public:
  void line(std::string_view) override {}
};

// Writes each line to a stream, behind an optional prefix ("riffgen: "), and flushes it so that
// lines interleave in order with the program's other output.
class StreamConsole final : public Console {
 public:
  explicit StreamConsole(std::ostream& out, std::string prefix = {})
      : out_(out), prefix_(std::move(prefix)) {}
  void line(std::string_view text) override { out_ << prefix_ << text << '\n' << std::flush; }

 private:
  std::ostream& out_;
  std::string prefix_;
};

// A console that discards, for callers with nothing to report to. It holds no state, so one
// instance serves all.
inline Console& nullConsole() {
  static NullConsole console;
  return console;
}

// Keeps every line, for tests and for callers that show the lines later.
class RecordingConsole final : public Console {
 public:
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

}  // namespace riff
