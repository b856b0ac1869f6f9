// Segment recordings of the sample set: what a segment name stands for, and how long its
// recording lasts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/codes.h"

namespace riff {

inline constexpr int kSampleRate = 44100;  // the sample set is 44.1 kHz, 16-bit, mono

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

// The segment body of events: "_" + code + "_" + duration for each ("r" for a rest, "m" for a
// muted note), then "_" + position when one is given.
std::string segmentBody(const std::vector<SegmentEvent>& events, int beatPosition = 0);

// The segment name: tempo followed by the body, as in "120_64_50_66_50".
std::string segmentName(const SegmentRecipe& recipe);

// The bytes a segment file holds: the samples as 16-bit little-endian PCM, no header.
std::string segmentBytes(const std::vector<std::int16_t>& samples);

// The samples of segment bytes (16-bit little-endian PCM); a trailing odd byte is ignored.
std::vector<std::int16_t> segmentSamples(std::string_view bytes);

// Reads a segment name back. Nothing for a name that is not tempo 120 or 180 followed by
// code and duration pairs (codes a riff may hold, durations from the riff duration set) and an
// optional beat position 1 to 4.
std::optional<SegmentRecipe> parseSegmentName(std::string_view name);

}  // namespace riff
