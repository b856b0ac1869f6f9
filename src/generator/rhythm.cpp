/*
 * Lays out a riff's rhythm in stages. A skeleton of sixteen beat codes is taken from the premade
 * table or drawn by weight, each code is expanded into event durations, and a second pass over the
 * same skeleton marks those events as note or chug slots. The remaining functions cut the finished
 * list at beat, bar or half-bar boundaries, which they find by adding up durations from the start
 * of the riff.
 */
#include "generator/rhythm.h"

#include <cassert>

namespace riff {

Paradigm premadeParadigm(int number) {
  const PremadeParadigm& p = paradigms[number - 1];
  Paradigm out{};
  for (int b = 0; b < kBars; ++b) {
    // A reference counts bars from 1 and is followed once only: with ref 1 on the third bar, codes
    // 0 to 3 are written again at 8 to 11.
    const ParadigmBar& source = p.bars[b].ref == 0 ? p.bars[b] : p.bars[p.bars[b].ref - 1];
    for (int i = 0; i < kBeatsPerBar; ++i) out[b * kBeatsPerBar + i] = source.codes[i];
  }
  return out;
}

PremadeChoice createParadigmTable(Random& rng) {
  const int number = rng.between(1, kParadigmTotal);
  return {premadeParadigm(number), number};
}

Paradigm randomParadigm(Random& rng, double nn, double nc, double cn, double cc) {
  const auto total = static_cast<int>(nn + nc + cn + cc);
  assert(total >= 1);
  Paradigm out{};
  for (BeatCode& code : out) {
    const int r = rng.between(1, total);
    // With weights 1, 2, 0 and 1, a draw of 1 gives nn, 2 or 3 gives nc and 4 gives cc; a zero
    // weight leaves its code no draw.
    code = r <= nn             ? BeatCode::nn
           : r <= nn + nc      ? BeatCode::nc
           : r <= nn + nc + cn ? BeatCode::cn
                               : BeatCode::cc;
  }
  return out;
}

void addEnder(Paradigm& paradigm, int firstBeat, int length) {
  // Beats count from 1, so beat 13 with length 4 fills indexes 12 to 15; the caller keeps the
  // range within the array.
  for (int b = firstBeat; b < firstBeat + length; ++b) paradigm[b - 1] = BeatCode::nn;
}

EventList chooseRhythms(const Paradigm& paradigm, RhythmFamily family, Random& rng) {
  EventList events;
  for (BeatCode code : paradigm) {
    int rhythm = 1;
    if (code == BeatCode::cc) {
      switch (family) {
        case RhythmFamily::only8: rhythm = 1; break;
        case RhythmFamily::onlyGal: rhythm = 2; break;
        case RhythmFamily::onlyRevGal: rhythm = 3; break;
        case RhythmFamily::only16: rhythm = 4; break;
        case RhythmFamily::random: rhythm = rng.between(1, 4); break;
      }
    }
    const BeatRhythm& r = beatRhythms[rhythm - 1];
    for (int i = 0; i < r.tot; ++i) events.push(kNoCode, r.durations[i]);
  }
  return events;
}

void fillParadigmTable(EventList& events, const Paradigm& paradigm) {
  int event = 0;
  for (int eighth = 0; eighth < 2 * kBeats; ++eighth) {
    const BeatCode beat = paradigm[eighth / 2];
    const bool note = eighth % 2 == 0 ? firstIsNote(beat) : secondIsNote(beat);
    int sum = 0;
    // Takes events until the eighth is full, so two sixteenths share one letter.
    while (sum < kEighth && event < events.count) {
      events.codes[event] = note ? kSlotNote : kSlotChug;
      sum += events.dur[event];
      ++event;
    }
  }
}

void divideIntoBeats(const EventList& events, BeatTable& beats) {
  for (Beat& beat : beats) beat.clear();
  int beat = 0;
  int total = 0;
  for (int i = 0; i < events.count && beat < kBeats; ++i) {
    // An event goes whole into the beat where it starts.
    beats[beat].push(events.codes[i], events.dur[i]);
    total += events.dur[i];
    while (beat < kBeats && total >= (beat + 1) * kBeatLength) ++beat;
  }
}

EventList splitNoteIntoBars(const EventList& events, int bar) {
  EventList out;
  int total = 0;
  const int start = (bar - 1) * kBarLength;
  const int end = bar * kBarLength;
  for (int i = 0; i < events.count && total < end; ++i) {
    // An event that began before the bar is left out, even if it sounds into it.
    if (total >= start) out.push(events.codes[i], events.dur[i]);
    total += events.dur[i];
  }
  return out;
}

MirrorEntries mirrorMapFor(int paradigmNumber, const MirrorEntries& slot0) {
  if (paradigmNumber == 0) return slot0;
  MirrorEntries map{};
  const PremadeParadigm& p = paradigms[paradigmNumber - 1];
  for (int b = 0; b < kBars; ++b) map[b] = p.bars[b].ref;
  return map;
}

void mirrorBars(EventList& events, const MirrorEntries& map, MirrorMode mode) {
  const int units = mode == MirrorMode::manual ? 8 : kBars;
  const int unitLength = kRiffLength / units;
  // Where each unit starts and ends in the list as it was before mirroring.
  std::array<int, 9> bounds{};
  int unit = 0;
  int total = 0;
  for (int i = 0; i < events.count && unit < units; ++i) {
    total += events.dur[i];
    if (total >= (unit + 1) * unitLength) bounds[++unit] = i + 1;
  }
  for (int u = unit + 1; u <= units; ++u) bounds[u] = events.count;

  const EventList before = events;
  events.clear();
  for (int u = 0; u < units; ++u) {
    const int ref = map[u];
    // With map 0, 1, 2, 0 the third bar gets the original second bar, not the copy of the first
    // that replaces it.
    const int source = ref == 0 ? u : ref - 1;
    for (int i = bounds[source]; i < bounds[source + 1]; ++i) events.push(before.codes[i], before.dur[i]);
  }
}

}  // namespace riff
