// A practice take: what a player loops, built as one sound so that the count-in, the clicks, the
// drums and the riff stay together to the sample. Also the light's schedule over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "generator/riff.h"
#include "instrument/segment.h"

namespace riff {

// One pass of a riff's guitar at a tempo: its segments joined on the tempo's grid (gridSample),
// the two sides of the double-tracked guitar as the riff's WAV lays them out (PassPerformances).
struct GuitarPass {
  int tempo = 120;
  int length = 0;                     // hundredths of a beat it covers: kRiffLength for a whole riff
  std::vector<std::int16_t> samples;  // gridSample(tempo, length) frames of kChannels, interleaved
  std::size_t frames() const { return samples.size() / kChannels; }
};

// The part of a riff a take loops: the whole riff (bar 0) or one of its bars, 1 to kBars.
struct BarRange {
  int from = 0;  // hundredths of a beat from the start of the riff
  int to = 0;
};
// The range of `bar` within a pass `length` hundredths long (a bar past its end is empty).
BarRange barRange(int bar, int length);

// The clicks of one bar at `tempo`: a 20 ms click (a fading sine, the first beat's at 1760 Hz,
// the others' at 1320) at the start of each of its kBeatsPerBar beats on the grid, silence
// between; gridSample(tempo, kBarLength) mono samples (a take sounds them in both sides).
std::vector<std::int16_t> clickBar(int tempo);

// What goes into a take besides the guitar.
struct TakeOptions {
  int bar = 0;           // 0: the whole riff; 1 to kBars: that bar alone
  bool countIn = false;  // one bar of clicks before the loop
  bool click = false;    // a click on every beat of the loop, the first of each bar higher
};

// One sound to play: the count-in (when asked for), then the loop. Playing [loopStart, loopEnd)
// again and again continues without a gap or a step: the drums' ringing at its end goes on at its
// start. Positions count frames (a left and a right sample).
struct Take {
  int tempo = 120;
  std::vector<std::int16_t> samples;  // 16-bit stereo frames at kSampleRate, interleaved
  std::size_t loopStart = 0;          // the first frame of the riff (or bar): after the count-in
  std::size_t loopEnd = 0;            // one past its last: frames()
  std::size_t frames() const { return samples.size() / kChannels; }
};

// The loudest a take's mix may reach: what would go past it is scaled down, the whole take alike.
inline constexpr int kTakeCeiling = 32000;  // -0.2 dBFS

// The take of `guitar` as the options say, with `drums` (a mono part as long as the guitar's
// range, see PracticeSounds::drums; empty for none) mixed in. Clicks and drums sound equally in
// both sides. The guitar alone is its own samples, byte for byte; when clicks or drums added to it
// would pass kTakeCeiling, the whole take is scaled so that its peak is at it.
Take practiceTake(const GuitarPass& guitar, std::span<const std::int16_t> drums, const TakeOptions& options);

// The take as a WAV file's bytes: the canonical 44-byte stereo header with its exact sizes, then
// the frames.
std::string takeWav(const Take& take);

// One moment of the light: from frame `sample` (and `ms`, unrounded) after the start of a pass,
// event `event` (0-based in the riff) is lit; -1 for none.
struct LitStep {
  std::int64_t sample;
  double ms;
  int event;
  bool operator==(const LitStep&) const = default;
};

// The light over one pass of `riff` at `tempo`, counted from the pass's start (a take's
// loopStart): every event in the range lit at its start, then nothing at the range's end. With a
// bar (1 to kBars) only that bar's events, counted from the bar's start. The whole riff's range is
// as long as its events (sixteen beats for every riff riffFromJson reads).
std::vector<LitStep> passLight(const Riff& riff, int tempo, int bar = 0);

}  // namespace riff
