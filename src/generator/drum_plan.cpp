/*
 * Builds the drum part in three passes over the riff: kicks from the note events, snares from the
 * tempo, cymbals on a fixed grid of eighths. Each pass appends its hits without regard to the
 * others, so the list is in time order only after the final sort. Nothing is random or kept
 * between calls, so the same riff and timekeeper give the same part.
 */
#include "generator/drum_plan.h"

#include <algorithm>

namespace riff {

namespace {

// A riff at this tempo or above is felt in half time: the snare once a bar.
constexpr int kHalfTimeFrom = 150;

constexpr int kKickVelocity = 112;
constexpr int kSnareVelocity = 118;
constexpr int kBeatCymbalVelocity = 92;
constexpr int kOffBeatCymbalVelocity = 72;
constexpr int kCrashVelocity = 120;

// The order of drums struck together: the kick under the snare under the cymbals.
constexpr int layer(Drum d) {
  switch (d) {
    case Drum::kick: return 0;
    case Drum::snare: return 1;
    default: return 2;
  }
}

bool kicks(Code c) { return c == kChug || isBassChug(c) || isPowerChord(c); }

}  // namespace

int drumKey(Drum drum) {
  switch (drum) {
    case Drum::kick: return 36;
    case Drum::snare: return 38;
    case Drum::closedHiHat: return 42;
    case Drum::crash: return 49;
    case Drum::ride: return 51;
  }
  return 36;
}

std::vector<DrumHit> drumPlan(const Riff& riff, Timekeeper timekeeper) {
  std::vector<DrumHit> hits;
  int at = 0;
  for (const NoteEvent& e : riff.events) {
    // Start times only grow, so the first event at or past the end finishes the scan.
    if (at >= kRiffLength) break;
    if (kicks(e.note)) hits.push_back({at, Drum::kick, kKickVelocity});
    // Advances for events without a kick too, since the next start is the sum of all earlier
    // sleeps.
    at += e.sleep;
  }
  const bool halfTime = riff.tempo >= kHalfTimeFrom;
  for (int bar = 0; bar < kBars; ++bar) {
    const int start = bar * kBarLength;
    if (halfTime) {
      // Beat 3 starts two beats after the bar does, hence the factor 2; in the other branch,
      // factors 1 and 3 give beats 2 and 4.
      hits.push_back({start + 2 * kBeatLength, Drum::snare, kSnareVelocity});
    } else {
      hits.push_back({start + kBeatLength, Drum::snare, kSnareVelocity});
      hits.push_back({start + 3 * kBeatLength, Drum::snare, kSnareVelocity});
    }
  }
  const Drum cymbal = timekeeper == Timekeeper::ride ? Drum::ride : Drum::closedHiHat;
  for (int eighth = 0; eighth < kRiffLength; eighth += kEighth) {
    if (eighth == 0) {
      hits.push_back({0, Drum::crash, kCrashVelocity});
      continue;
    }
    const bool onBeat = eighth % kBeatLength == 0;
    hits.push_back({eighth, cymbal, onBeat ? kBeatCymbalVelocity : kOffBeatCymbalVelocity});
  }
  // At 120, beat 2 can hold a kick, a snare and a hi-hat, pushed in separate passes; layer() puts
  // them in that order.
  std::stable_sort(hits.begin(), hits.end(), [](const DrumHit& a, const DrumHit& b) {
    if (a.at != b.at) return a.at < b.at;
    return layer(a.drum) < layer(b.drum);
  });
  return hits;
}

}  // namespace riff
