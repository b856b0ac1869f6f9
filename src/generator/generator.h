// The riff generator: settles the five style values, has the parameter record made, runs the
// generation steps in their fixed order and hands out the riff note list.
#pragma once

#include "base/console.h"
#include "base/random.h"
#include "generator/events.h"
#include "generator/rhythm.h"
#include "generator/riff.h"
#include "style/parameters.h"
#include "style/sliders.h"

namespace riff {

// Slider settings of every kind, for exercising the generator: each slider off, or on at 0,
// at 100 or anywhere between, a quarter of the time each.
Sliders anySliders(Random& rng);

// Style values for a create: chance for sliders that are off, the first-create values while the
// create counter (1 for the first create after launch) is below 15, the positions of sliders
// that are on.
StyleValues settleStyle(const Sliders& sliders, int createCounter, Random& rng);

// Joins the beats in order (beats 1 to 15 when `tripMod` is 1: the triplet fill of beat 15
// lasts two beats). The safety net: a beat left empty becomes two chug eighths, with the line
// "ERROR CAUGHT" on the console, and an event left without a code becomes a chug.
EventList assemble(const BeatTable& beats, int tripMod, Console& console);

// Owns the generator's state between creates: the parameter record, the fill-and-tempo label,
// the triplet flag and slot 0 of the paradigm table (the last manual mirror map), so that two
// generators can run side by side. The random source and the console are borrowed.
class Generator {
 public:
  // The console receives the safety net's lines. The caller prints the tab of the riff it gets.
  explicit Generator(Random& rng, Console& console = nullConsole());

  // Makes one riff. The reference stays valid until the next create.
  const Riff& createNotes(const Sliders& sliders, int createCounter);

  // Runs the generation steps on settled style values and returns the assembled event lists
  // (rests as kRest, durations in hundredths).
  EventList createRelease(const StyleValues& style);

  const Param& param() const { return param_; }
  const Riff& noteData() const { return noteData_; }
  // The style values of the last create.
  const StyleValues& style() const { return style_; }
  // The fill-and-tempo label as parameter generation left it for the last create; the
  // generator's own label is cleared at the end of every create.
  FillTempo lastLabel() const { return lastLabel_; }
  FillTempo checkForFillAndTempo() const { return checkForFillAndTempo_; }
  int tripMod() const { return tripMod_; }
  const MirrorEntries& paradigmSlot0() const { return slot0_; }

 private:
  Random& rng_;
  Console& console_;
  Param param_;
  FillTempo checkForFillAndTempo_ = FillTempo::none;
  FillTempo lastLabel_ = FillTempo::none;
  int tripMod_ = 0;
  MirrorEntries slot0_{};
  StyleValues style_;
  Riff noteData_;
};

}  // namespace riff
