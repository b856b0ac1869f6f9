// The shape of a riff note list: its beats, the closing triplet and the hammer-on figure. The
// text tab, the on-screen tablature, the audio renderer, the segment catalogue, the instrument
// and the riff reader all ask here, so that they recognise the generator's figures alike. What
// a single code is (a chug, a bend, a harmonic, where a string is tuned) is in codes.h.
#pragma once

#include <array>
#include <span>
#include <string>

#include "generator/codes.h"
#include "generator/riff.h"

namespace riff {

// The quarter-note triplet that may close a riff: three events over beats 15 and 16, the
// tripletFills cells. 66 and 68 occur nowhere else in a riff.
inline constexpr std::array<Hundredths, 3> kClosingTriplet = {kTripletShort, kTripletShort, kTripletLong};
inline constexpr int kClosingTripletBeat = kBeats - 1;  // beat 15
inline constexpr int kClosingTripletLength = 2 * kBeatLength;

constexpr bool isTripletDuration(int d) { return d == kTripletShort || d == kTripletLong; }

// The largest rise, in semitones, from the picked note to the hammered one.
inline constexpr int kLargestRise = 3;

// Three events as the hammer-on figure addHammers makes: a picked note, a hammer-on 1 to
// kLargestRise semitones up and the pull-off back, in sixteenth, sixteenth, eighth.
constexpr bool isHammerFigure(const std::array<Code, 3>& codes, const std::array<Hundredths, 3>& lengths) {
  const int rise = codes[1] - codes[0];
  return lengths[0] == kSixteenth && lengths[1] == kSixteenth && lengths[2] == kEighth && isNote(codes[0]) &&
         isNote(codes[1]) && codes[2] == codes[0] && rise >= 1 && rise <= kLargestRise;
}

// A beat's events as the hammer-on figure: exactly its three events.
bool isHammerFigure(std::span<const NoteEvent> beat);

// The semitones the hammered note of a figure lies above the picked one.
inline int hammerRise(std::span<const NoteEvent> beat) { return beat[1].note - beat[0].note; }

// One group of a riff's events: those of one beat, or the closing triplet over two.
struct BeatGroup {
  int first = 0;  // index of its first event in the note list
  int count = 0;  // its events
  int beat = 1;   // the beat it starts on, 1 to 16
  int beats = 1;  // the beats it fills: 1, or 2 for the closing triplet

  bool isClosingTriplet() const { return beats == 2; }
  std::span<const NoteEvent> of(std::span<const NoteEvent> events) const {
    return events.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(count));
  }
  bool operator==(const BeatGroup&) const = default;
};

// The beats of a riff in order: sixteen groups, or fifteen when the closing triplet fills the
// last two beats.
struct RiffBeats {
  std::array<BeatGroup, kBeats> groups{};
  int count = 0;
  bool closingTriplet = false;

  // A view into this object: only on a named one, so that a loop cannot outlive a temporary.
  std::span<const BeatGroup> all() const& { return {groups.data(), static_cast<std::size_t>(count)}; }
  std::span<const BeatGroup> all() const&& = delete;
};

// Why events are not the sixteen beats of a riff, as a sentence naming the event at fault;
// empty when they are. They are when every beat's events add up to exactly one beat, but for
// the closing triplet, which fills beats 15 and 16 and is the only place 66 and 68 may stand.
// Each duration must also be one of the riff duration set.
std::string riffShapeProblem(std::span<const NoteEvent> events);

// The beats of events whose shape has no problem. For other events, the groups before the
// first fault (so a renderer given a damaged riff plays what it can and stops there).
RiffBeats riffBeats(std::span<const NoteEvent> events);

// Whether the riff ends on the closing triplet, on beats 15 and 16.
bool endsOnClosingTriplet(std::span<const NoteEvent> events);

}  // namespace riff
