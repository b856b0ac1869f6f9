// riffgen play: a riff through the sound device while the text tab shows where the sound is.
#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "generator/ascii_tab.h"
#include "generator/riff.h"
#include "instrument/segment.h"

namespace riff::cli {

struct PlayOptions {
  int loops = 1;         // times the riff (two passes) is played; 0 for until Ctrl+C
  bool countIn = false;  // one bar of clicks first
  int speed = 100;       // percent of the riff's tempo, 50 to 100
  std::filesystem::path samples;
  std::optional<std::filesystem::path> soundFont;
};

// The tempo a riff is played at, at `speed` percent: whole beats a minute, rounded.
int playingTempo(int tempo, int speed);

// One moment of the light: from `ms` after the sound starts, event `event` is lit (-1: none).
struct LightStep {
  double ms;
  int event;
};

// The light over `loops` plays of two passes each, the first starting `leadMs` after the sound
// (a count-in's bar): every event lit at its start, at `tempo`, and nothing lit at the end.
std::vector<LightStep> lightSchedule(const Riff& riff, int tempo, int loops, double leadMs);

// The tab's lines with event `event`'s two cells in reverse video (nothing lit for -1).
std::array<std::string, kTabLines> litTab(const std::array<std::string, kTabLines>& tab,
                                          const std::vector<int>& columns, int event);

// Terminal sequences the light writes: lines redrawn in place, the cursor hidden while it plays.
inline constexpr const char* kHideCursor = "\x1b[?25l";
inline constexpr const char* kRestoreTerminal = "\x1b[0m\x1b[?25h";

// Set by the SIGINT handler that play() installs while it plays.
extern std::atomic<bool> interrupted;

// Plays the riff as the options say, lighting the tab on `out` when it is a terminal. Returns
// 0 at the end, 130 when interrupted (Ctrl+C: the sound stopped at once and the terminal
// restored), 1 with one line on `err` when there is no sound device or the riff cannot be
// rendered.
int play(const Riff& riff, const PlayOptions& options, bool terminal, std::ostream& out, std::ostream& err);

}  // namespace riff::cli
