// The diagnostic console: takes text lines. The app, the command line and the tests each
// supply their own.
#pragma once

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

// Keeps every line, for tests and for callers that show the lines later.
class RecordingConsole final : public Console {
 public:
  void line(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

}  // namespace riff
