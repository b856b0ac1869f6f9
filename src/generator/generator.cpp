/*
 * Turns slider settings into a finished riff. createNotes settles the style values, createRelease
 * runs the steps on them, and the result is copied into the stored riff. Within createRelease the
 * riff changes form several times: a skeleton of beat codes, a flat event list, a table of beats,
 * and a flat list again from assemble. The steps share one random source, so adding, removing or
 * reordering a draw changes what the later ones get. The parameter record, the label and the
 * mirror map in slot 0 survive from one create to the next.
 */
#include "generator/generator.h"

#include "generator/ornaments.h"
#include "generator/pitch.h"
#include "generator/textures.h"

namespace riff {

namespace {

// The first-create values of Difficulty, Rhythm and Texture for create counters 1 to 8: a
// tour of contrasting riffs for a new user.
struct FirstCreate {
  int difficulty, rhythm, texture;
};
// Indexed by the create counter less one. Counters 9 to 14 have no row here but still get the
// narrower first-create ranges in settleStyle.
constexpr FirstCreate kFirstCreates[] = {
    {75, 50, 80}, {15, 60, 99}, {75, 1, 65}, {15, 99, 99},
    {75, 50, 20}, {15, 60, 99}, {75, 1, 10}, {15, 99, 99},
};
constexpr int kFirstCreatesUntil = 15;

void flatten(const BeatTable& beats, EventList& events) {
  events.clear();
  for (const Beat& beat : beats) {
    for (int i = 0; i < beat.count; ++i) events.push(beat.codes[i], beat.dur[i]);
  }
}

bool hasCode(Code c) { return c != kNoCode && c != kSlotNote && c != kSlotChug; }

}  // namespace

EventList assemble(const BeatTable& beats, int tripMod, Console& console) {
  EventList out;
  // With tripMod 1 the cell in beat 15 also fills the time of beat 16, so adding beat 16 would
  // make the riff a beat too long.
  const int lastBeat = tripMod == 1 ? kBeats - 1 : kBeats;
  for (int b = 0; b < lastBeat; ++b) {
    if (beats[b].count == 0) {
      out.push(kChug, kEighth);
      out.push(kChug, kEighth);
      console.line("ERROR CAUGHT");
      continue;
    }
    out.append(beats[b]);
  }
  for (int i = 0; i < out.count; ++i) {
    if (!hasCode(out.codes[i])) out.codes[i] = kChug;
  }
  return out;
}

Sliders anySliders(Random& rng) {
  Sliders s;
  for (Slider& slider : s) {
    const int kind = rng.between(1, 4);
    // Kind 1 is on at 0, kind 2 on at 100, kind 3 on at a drawn position; kind 4 is off but still
    // carries a drawn position.
    slider = Slider{kind != 4, kind == 1 ? 0 : kind == 2 ? 100 : rng.between(0, 100)};
  }
  return s;
}

// Works in layers, each overwriting the one before: chance, then the first-create values, then the
// sliders that are on. The last layer must stay last, or a new user's slider positions would be
// lost to the first-create values.
StyleValues settleStyle(const Sliders& sliders, int createCounter, Random& rng) {
  StyleValues v;
  if (!sliders[kDifficulty].on) v.difficulty = rng.between(1, 100);
  if (!sliders[kCharacter].on) v.character = rng.between(1, 100);
  if (!sliders[kRhythm].on) v.rhythm = rng.between(1, 100);
  if (!sliders[kRepetition].on) v.repetition = 31 + rng.between(1, 50);
  if (!sliders[kTexture].on) v.texture = 39 + rng.between(1, 60);

  if (createCounter < kFirstCreatesUntil) {
    v.difficulty = rng.between(1, 100);
    v.repetition = 50 + rng.between(1, 40);
    v.character = rng.between(1, 85);
    if (v.difficulty < 50) {
      v.rhythm = 69 + rng.between(1, 30);
      v.texture = 69 + rng.between(1, 30);
    }
    // The table sets three values only; repetition (51 to 90) and character (1 to 85) keep their
    // draws. Counter 2, for instance, gives difficulty 15, rhythm 60 and texture 99.
    if (createCounter >= 1 && createCounter <= static_cast<int>(std::size(kFirstCreates))) {
      const FirstCreate& f = kFirstCreates[createCounter - 1];
      v.difficulty = f.difficulty;
      v.rhythm = f.rhythm;
      v.texture = f.texture;
    }
  }

  if (sliders[kDifficulty].on) v.difficulty = sliders[kDifficulty].position;
  if (sliders[kCharacter].on) v.character = sliders[kCharacter].position;
  if (sliders[kRhythm].on) v.rhythm = sliders[kRhythm].position;
  if (sliders[kRepetition].on) v.repetition = sliders[kRepetition].position;
  if (sliders[kTexture].on) v.texture = sliders[kTexture].position;
  return v;
}

Generator::Generator(Random& rng, Console& console)
    : rng_(rng), console_(console), param_(initialParam(rng)) {}

EventList Generator::createRelease(const StyleValues& style) {
  Param& p = param_;
  generateParams(p, checkForFillAndTempo_, rng_, style);
  // Kept apart because createNotes clears the working label before it returns.
  lastLabel_ = checkForFillAndTempo_;

  // Rhythm skeleton.
  Paradigm paradigm{};
  int paradigmNumber = 0;
  if (p.paradigm == ParadigmKind::premade) {
    const PremadeChoice choice = createParadigmTable(rng_);
    paradigm = choice.paradigm;
    paradigmNumber = choice.number;
  } else {
    paradigm = randomParadigm(rng_, p.RNGnn, p.RNGnc, p.RNGcn, p.RNGcc);
  }
  // The start is a beat counted from 1, chosen so that the ender closes the bar: a length of 2
  // starts at beat 7 and covers beats 7 and 8. Enders must be in the skeleton before chooseRhythms
  // reads it.
  if (p.bar2End) addEnder(paradigm, 9 - p.e2Length, p.e2Length);
  if (p.bar4End) addEnder(paradigm, 17 - p.e4Length, p.e4Length);

  EventList events = chooseRhythms(paradigm, p.rhythms, rng_);
  fillParadigmTable(events, paradigm);

  // A manual map replaces slot 0 and stays there for later creates. Number 0 is passed on even if
  // a premade paradigm was drawn.
  if (p.mirror == MirrorMode::manual) {
    paradigmNumber = 0;
    slot0_ = p.manMi.halfBars;
  }
  const MirrorEntries map = mirrorMapFor(paradigmNumber, slot0_);
  if (p.mirrorRh) mirrorBars(events, map, p.mirror);

  // Pitches and ornaments.
  pitchPass(events, p, rng_);
  // Bends must come before hammers. A hammer figure lasts 25, 25 and 50; bending its first note
  // would drop the second and stretch the first to 100, leaving 150 in the beat.
  if (p.bends) addBends(events, p.bendPool, p.bendChance, rng_);
  if (p.hammers) addHammers(events);

  // placeFills sets this flag but does not clear it, so it is reset for each riff.
  tripMod_ = 0;
  BeatTable beats;
  divideIntoBeats(events, beats);
  syncopate(beats, p.syncopation, p.syncNum, rng_);
  tremolo(beats, checkForFillAndTempo_);
  flatten(beats, events);

  // The second mirroring uses the same map, now on a list that has pitches and ornaments, hence
  // the flattening before it and the new division after it.
  if (p.mirrorNt) mirrorBars(events, map, p.mirror);
  divideIntoBeats(events, beats);

  eighthPowerChords(beats, p.powChrd8th, rng_);
  crotchetPowerChords(beats, p.crotchetPowChrd, rng_);
  harmonyBass(beats, p.harmonyBassActive, rng_);

  // Fills come last because they replace whole beats; an earlier fill would be open to change by
  // the chord and bass steps.
  if (p.fillsActive) placeFills(beats, p, style.difficulty, style.character, tripMod_, rng_);

  return assemble(beats, tripMod_, console_);
}

const Riff& Generator::createNotes(const Sliders& sliders, int createCounter) {
  style_ = settleStyle(sliders, createCounter, rng_);
  const EventList events = createRelease(style_);

  noteData_.events.clear();
  for (int i = 0; i < events.count; ++i) noteData_.events.push_back({events.codes[i], events.dur[i]});
  noteData_.repeats = 1;
  noteData_.bars = kBars;
  noteData_.tempo = param_.tempo;

  // Happens here and not in createRelease, so a direct caller of createRelease carries the label
  // into the next run.
  checkForFillAndTempo_ = FillTempo::none;
  return noteData_;
}

}  // namespace riff
