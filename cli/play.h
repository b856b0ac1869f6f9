// riffgen play: a riff through the sound device while the text tab shows where the sound is.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform.h"
#include "generator/ascii_tab.h"
#include "generator/riff.h"
#include "generator/tuning.h"
#include "instrument/segment.h"

namespace riff::cli {

struct PlayOptions {
  int loops = 1;                  // times the riff (two passes) is played; 0 for until Ctrl+C
  bool countIn = false;           // one bar of clicks first
  int speed = 100;                // percent of the riff's tempo, 50 to 100
  std::filesystem::path samples;  // the set of `tuning` (tuningSetFolder)
  std::optional<std::filesystem::path> soundFont;
  Tuning tuning{};  // the riff is played, and its tab drawn, in this tuning
};

// The tempo a riff is played at, at `speed` percent: whole beats a minute, rounded to the
// nearest (a half away from zero), never below 1.
int playingTempo(int tempo, int speed);

// The count-in: one bar (kBeatsPerBar beats) at `tempo`, a short click at the start of every
// beat, the first one higher. Its mono samples (a take sounds them in both sides), and how long
// it lasts.
std::vector<std::int16_t> countInClicks(int tempo);
double countInMs(int tempo);

// One moment of the light: from `ms` after the sound starts, event `event` is lit (-1: none).
struct LightStep {
  double ms;
  int event;
};

// The light over `loops` plays of two passes each, the first starting `leadMs` after the sound
// (a count-in's bar): every event lit at its start, at `tempo`, and nothing lit at the end.
std::vector<LightStep> lightSchedule(const Riff& riff, int tempo, int loops, double leadMs);

// The lines of a text tab (asciiTab of a riff and its tuning): 7 for six strings, 8 or 9 for
// more, those of a tuning other than E standard opened by the strings' names.
using TabText = std::vector<std::string>;

// The tab's lines with event `event`'s two cells in reverse video (nothing lit for -1).
TabText litTab(const TabText& tab, const std::vector<int>& columns, int event);

// A row of the tab on a narrow terminal: the characters [from, to) of each of its lines.
struct TabRow {
  int from;
  int to;
  bool operator==(const TabRow&) const = default;
};

// The tab cut into rows no wider than `width` (0 or less: no limit). A row holds as many whole
// bars as fit, from bar line to bar line (the next row starts with the same bar line); where
// not even one bar fits, it ends before the last event that starts within the width, so no
// event's cells are split; where not even that fits, it is cut at the width.
std::vector<TabRow> wrapTab(const TabText& tab, const std::vector<int>& columns, int width);

// A terminal's size in characters; 0 for a side that is not known.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

// The lines that show the tab on a terminal of `size`, event `event` lit: the rows of
// wrapTab, one blank line between them, each row opened by the strings' names when the tab has
// them (what its lines hold before their first bar line). When they would not fit above the
// screen's last line, as many rows as fit (at least one), the page of them that holds the lit
// event (the first page when nothing is lit).
std::vector<std::string> tabScreen(const TabText& tab, const std::vector<int>& columns, TerminalSize size,
                                   int event);

// Terminal sequences the light writes: lines redrawn in place, the cursor hidden while it plays.
inline constexpr const char* kHideCursor = "\x1b[?25l";
inline constexpr const char* kRestoreTerminal = "\x1b[0m\x1b[?25h";

// What playback runs on: the time, the pauses between looks at it, the signals that stop it
// and the terminal's size changes. play() gives it the real ones; a test a virtual one.
class PlayerHost {
 public:
  virtual ~PlayerHost() = default;
  // Milliseconds since any fixed start.
  virtual double nowMs() = 0;
  // Waits about `ms` (a short pause; it may return early when a signal came).
  virtual void pause(double ms) = 0;
  // The signal that asked playback to stop (SIGINT, SIGTERM, SIGHUP), or 0.
  virtual int stopSignal() = 0;
  // The terminal's new size, once after each change; nothing otherwise.
  virtual std::optional<TerminalSize> resized() = 0;
};

// The one sound riffgen play plays: the count-in's bar of clicks (when asked for), then the riff's
// two passes `held` times over, so that the riff follows the clicks on the beat grid to the
// sample and each play the one before without a gap. `riffFrom` is the riff's first frame in it.
struct PlayTake {
  std::vector<std::int16_t> samples;  // 16-bit stereo frames at kSampleRate, interleaved
  std::int64_t riffFrom = 0;          // the count-in's length in frames; 0 without one
  int held = 1;                       // plays of the two passes it holds
  std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / kChannels); }
};

// The longest a take holding every play may be, in frames: a longer --loop holds the two passes
// once and loops them in the mixer (stopped after the last play, when the light sees it end).
inline constexpr std::int64_t kLongestTake = std::int64_t{10} * 60 * kSampleRate;

// The take of `twoPasses` (the riff's two passes at `tempo`, interleaved stereo frames as its
// WAV holds them): the count-in first when asked for, in both sides; every one of `loops` plays
// when they fit in kLongestTake, else one (as for loops 0, until stopped).
PlayTake playTake(const std::vector<std::int16_t>& twoPasses, int tempo, bool countIn, int loops);

// What playback plays, and how.
struct Playback {
  PlayTake take;
  int tempo = 120;  // as played (playingTempo)
  int loops = 1;    // plays of the two passes; 0: until stopped
  Tuning tuning{};  // the tab is drawn in this tuning
};

// Loads the take on `audio` as stereo (Audio::loadSamples), plays it on the audio's practice loop
// (Audio::playLoop) and lights the tab on `out` as the loop's position says: nothing during the
// count-in, then every event from the sample it starts at, pass after pass. A take that holds
// every play is played once; otherwise the riff loops from the take's riffFrom, stopped
// (Audio::stopLoop) after the last play, or until a signal for loops 0. On a terminal (a size
// given) the tab is laid out to its width, redrawn in place at every step and laid out again
// after a resize; elsewhere it is written once, plain. Returns 0 after the last play with
// nothing lit, 128 + the signal when stopped (the sound stopped at once), or 1 with nothing
// written when the audio cannot load the take (it has no practice loop). The take is released
// at the end, and the terminal's attributes and cursor restored.
int runPlayback(const Riff& riff, const Playback& playback, engine::Audio& audio, PlayerHost& host,
                std::optional<TerminalSize> terminal, std::ostream& out);

// Plays the riff as the options say, lighting the tab on `out` when it is a terminal. Returns
// 0 at the end, 128 + the signal when Ctrl+C, SIGTERM or SIGHUP stopped it (the sound stopped
// at once and the terminal restored), 1 with one line on `err` when there is no sound device,
// --speed has no SoundFont to record with, or the device cannot take the sound.
int play(const Riff& riff, const PlayOptions& options, bool terminal, std::ostream& out, std::ostream& err);

}  // namespace riff::cli
