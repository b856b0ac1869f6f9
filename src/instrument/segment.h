// Segment recordings of the sample set: what a segment name stands for, and how long its
// recording lasts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/codes.h"

namespace riff {

inline constexpr int kSampleRate = 44100;  // the sample set is 44.1 kHz, 16-bit, stereo
// A segment file holds its frames as interleaved left and right samples: two performances of the
// same segment, one for each side of a double-tracked guitar.
inline constexpr int kChannels = 2;

// The number of samples `hundredths` of a beat last at `tempo` (22,050 a beat at 120, 14,700
// at 180). Exact for every length a segment has: 100, 50, 66 and 134.
constexpr int samplesFor(int tempo, int hundredths) { return kSampleRate * 60 / tempo * hundredths / 100; }

struct SegmentEvent {
  Code code;  // a pitch code, kRest or kMuted
  Hundredths duration;

  bool operator==(const SegmentEvent&) const = default;
};

// What one segment recording plays, as its name spells it: "180_52_25_52_25_52_25_52_25_3"
// is tempo 180, four sixteenth chugs, on the third beat of a bar.
struct SegmentRecipe {
  int tempo = 120;                   // 120 or 180
  std::vector<SegmentEvent> events;  // in order; their durations add up to the length
  int beatPosition = 0;              // 1 to 4 when the name ends with a beat position, else 0

  // Hundredths of a beat the recording lasts.
  int length() const;
  int samples() const { return samplesFor(tempo, length()); }
  bool operator==(const SegmentRecipe&) const = default;
};

// How many stereo takes the set holds of a segment: kChugTakes for one with a chug or a bass
// chug (the most repeated beats of a riff), else 1. Take 1 is "NAME.wav", take k "NAME~k.wav".
inline constexpr int kChugTakes = 2;
int takesOf(const SegmentRecipe& recipe);

// The file of take `take` (1 to takesOf) of the segment called `name`.
std::string segmentFileName(std::string_view name, int take = 1);

// The bytes a segment file of `recipe` holds: its frames, two 16-bit samples each.
inline std::size_t segmentFileBytes(const SegmentRecipe& recipe) {
  return static_cast<std::size_t>(recipe.samples()) * kChannels * 2;
}

// One performance of a segment: a side of one of its takes. A segment has 2 * takesOf of them,
// numbered from 0: performance p is channel p % 2 (0 left, 1 right) of take p / 2 + 1.
struct Performance {
  int take;     // 1 to takesOf
  int channel;  // 0 left, 1 right
  bool operator==(const Performance&) const = default;
};

// Which performances play left and right the `use`-th time (from 0) a segment sounds in a pass
// of a riff: every ordered pair of two different performances in turn, take 1 as recorded first,
// each use changing both sides, so that repeated beats are never the same two recordings until
// all pairs have sounded. Deterministic: the same riff always sounds the same.
struct PerformancePair {
  Performance left, right;
  bool operator==(const PerformancePair&) const = default;
};
PerformancePair performancesFor(int use, int takes);

// The segment body of events: "_" + code + "_" + duration for each ("r" for a rest, "m" for a
// muted note), then "_" + position when one is given.
std::string segmentBody(const std::vector<SegmentEvent>& events, int beatPosition = 0);

// The segment name: tempo followed by the body, as in "120_64_50_66_50".
std::string segmentName(const SegmentRecipe& recipe);

// The bytes a segment file holds: the samples (interleaved left and right) as 16-bit
// little-endian PCM, no header.
std::string segmentBytes(const std::vector<std::int16_t>& samples);

// The samples of segment bytes (16-bit little-endian PCM); a trailing odd byte is ignored.
std::vector<std::int16_t> segmentSamples(std::string_view bytes);

// Reads a segment name back. Nothing for a name that is not tempo 120 or 180 followed by
// code and duration pairs (codes a riff may hold, durations from the riff duration set) and an
// optional beat position 1 to 4.
std::optional<SegmentRecipe> parseSegmentName(std::string_view name);

}  // namespace riff
