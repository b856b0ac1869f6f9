/*
 * Rewrites the beats of a riff in place, judging from a beat's present codes and durations whether
 * to touch it. The functions that take a Random draw from the caller's sequence, so how many draws
 * one makes decides what later ones get. Moving or skipping a draw therefore changes the rest of
 * the riff.
 */
#include "generator/textures.h"

#include "generator/data_textures.h"

namespace riff {

namespace {

bool allChugs(const Beat& beat) {
  if (beat.count == 0) return false;
  for (int i = 0; i < beat.count; ++i) {
    if (beat.codes[i] != kChug) return false;
  }
  return true;
}

}  // namespace

void syncopate(BeatTable& beats, Syncopation syncopation, int syncNum, Random& rng) {
  if (syncopation != Syncopation::eighth && syncopation != Syncopation::sixteenth) return;
  for (int b = 0; b < kBeats; ++b) {
    if (!allChugs(beats[b])) continue;
    // Drawn for beat 1 too, though that beat is then kept. In the other beats a second draw, from
    // 1 to 600, keeps the chugs when it gives 1.
    const SyncopationPattern& pattern = syncopated[rng.between(0, syncNum - 1)];
    if (b != 0 && rng.between(1, 600) > 1) {
      beats[b].clear();
      for (int i = 0; i < pattern.tot; ++i) beats[b].push(pattern.codes[i], pattern.durations[i]);
    }
  }
}

void tremolo(BeatTable& beats, FillTempo label) {
  if (label != FillTempo::l120_tremFull && label != FillTempo::l180_tremFull) return;
  for (Beat& beat : beats) {
    if (beat.count == 0) continue;
    const Code first = beat.codes[0] == kRest ? kRestTremolo : beat.codes[0];
    beat.clear();
    for (int i = 0; i < 4; ++i) beat.push(first, kSixteenth);
  }
}

void eighthPowerChords(BeatTable& beats, double chance, Random& rng) {
  // One draw settles the whole riff: with a chance of 50, draws of 1 to 49 act.
  if (!(rng.between(1, 100) < chance)) return;
  for (Beat& beat : beats) {
    if (beat.count < 2 || beat.dur[0] != kEighth || beat.dur[1] != kEighth) continue;
    Code& first = beat.codes[0];
    Code& second = beat.codes[1];
    if (first == kChug && isNote(second)) {
      second = static_cast<Code>(second + kPowerChord);
    } else if (isNote(first) && second == kChug) {
      first = static_cast<Code>(first + kPowerChord);
    }
  }
}

void crotchetPowerChords(BeatTable& beats, double chance, Random& rng) {
  for (Beat& beat : beats) {
    // Drawn before the beat is looked at, so a call takes one draw per beat whatever the beats
    // hold.
    const bool acts = rng.between(1, 100) < chance;
    if (acts && beat.count > 0 && isNote(beat.codes[0])) {
      const Code chord = static_cast<Code>(beat.codes[0] + kPowerChord);
      beat.clear();
      beat.push(chord, kQuarter);
    }
  }
}

void harmonyBass(BeatTable& beats, bool active, Random& rng) {
  // Drawn even when inactive, so switching the bass on or off leaves later draws unchanged.
  const BassRow& row = bassRows[rng.between(1, static_cast<int>(bassRows.size())) - 1];
  if (!active) return;
  for (int b = 0; b < kBeats; ++b) {
    for (int i = 0; i < beats[b].count; ++i) {
      if (beats[b].codes[i] == kChug) beats[b].codes[i] = row[b];
    }
  }
}

}  // namespace riff
