/*
 * Checks that a list of events fills sixteen beats and splits it into beat groups. One walk,
 * divide, does both: it first asks whether the list ends on the closing triplet, then adds up the
 * durations and closes a group at each beat boundary. riffShapeProblem keeps the walk's message
 * and riffBeats keeps its groups, so the two cannot disagree on where a riff breaks.
 */
#include "generator/riff_shape.h"

namespace riff {

bool isHammerFigure(std::span<const NoteEvent> beat) {
  return beat.size() == 3 && isHammerFigure({beat[0].note, beat[1].note, beat[2].note},
                                            {beat[0].sleep, beat[1].sleep, beat[2].sleep});
}

bool endsOnClosingTriplet(std::span<const NoteEvent> events) {
  const std::size_t n = events.size();
  if (n < kClosingTriplet.size()) return false;
  int before = 0;
  // Adding to i instead of subtracting from the unsigned n leaves out the last three events; the
  // others must sum to 14 beats, as the triplet starts on beat 15.
  for (std::size_t i = 0; i + kClosingTriplet.size() < n; ++i) before += events[i].sleep;
  if (before != (kClosingTripletBeat - 1) * kBeatLength) return false;
  for (std::size_t k = 0; k < kClosingTriplet.size(); ++k) {
    if (events[n - kClosingTriplet.size() + k].sleep != kClosingTriplet[k]) return false;
  }
  return true;
}

namespace {

std::string eventLabel(std::size_t i) { return "event " + std::to_string(i + 1); }

std::string beatsText(int hundredths) {
  std::string text = std::to_string(hundredths / kBeatLength);
  // 150 becomes "1.5" and 105 becomes "1.05".
  if (const int rest = hundredths % kBeatLength; rest != 0) {
    text += '.';
    text += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) text += static_cast<char>('0' + rest % 10);
  }
  return text;
}

// The one walk over the events that both questions share: fills `beats` group by group and
// returns the first problem, or nothing.
std::string divide(std::span<const NoteEvent> events, RiffBeats& beats) {
  beats = RiffBeats{};
  beats.closingTriplet = endsOnClosingTriplet(events);
  const std::size_t n = events.size();
  // Without a closing triplet this is n, so the test below refuses a 66 or 68 at every index.
  const std::size_t tripletStart = beats.closingTriplet ? n - kClosingTriplet.size() : n;
  int total = 0;
  BeatGroup group;
  for (std::size_t i = 0; i < n; ++i) {
    const Hundredths d = events[i].sleep;
    if (!isKnownDuration(d))
      return eventLabel(i) + ": " + std::to_string(d) + " hundredths is not a riff duration";
    if (isTripletDuration(d) && i < tripletStart) {
      return eventLabel(i) + ": a sleep of " + beatsText(d) +
             " belongs only to the closing triplet 0.66, 0.66, 0.68 on beats 15 and 16";
    }
    if (total >= kRiffLength) return eventLabel(i) + " comes after the sixteenth beat";
    // Getting here without a fault means 14 beats are closed, so the open group is beat 15 and now
    // ends after 15 - 1 + 2 = 16 beats.
    if (i == tripletStart) group.beats = 2;
    total += d;
    ++group.count;
    const int groupEnd = (group.beat - 1 + group.beats) * kBeatLength;
    if (total > groupEnd)
      return eventLabel(i) + " crosses the boundary of beat " + std::to_string(group.beat);
    if (total == groupEnd) {
      // Only a full group is stored, so after a fault beats holds just the groups before it.
      beats.groups[static_cast<std::size_t>(beats.count++)] = group;
      group = BeatGroup{static_cast<int>(i) + 1, 0, group.beat + group.beats, 1};
    }
  }
  if (total != kRiffLength) {
    return "the durations add up to " + beatsText(total) + (total == kBeatLength ? " beat" : " beats") +
           ", not the 16 of four bars";
  }
  return {};
}

}  // namespace

std::string riffShapeProblem(std::span<const NoteEvent> events) {
  RiffBeats beats;
  return divide(events, beats);
}

RiffBeats riffBeats(std::span<const NoteEvent> events) {
  RiffBeats beats;
  divide(events, beats);
  return beats;
}

}  // namespace riff
