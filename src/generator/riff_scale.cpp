#include "generator/riff_scale.h"

#include <bitset>
#include <iterator>

namespace riff {

namespace {

constexpr int kOctave = 12;

// The pitch classes of a scale, counted from its root E.
std::bitset<kOctave> classesOf(const Scale& scale) {
  std::bitset<kOctave> classes;
  for (const int pitch : scale.list()) classes.set(static_cast<std::size_t>((pitch - kScaleRoot) % kOctave));
  return classes;
}

// The table's order, from the plainest scales to the most exotic, with the two that hold
// (nearly) every note last: a riff is named by the first that holds its notes.
constexpr ScaleId kPreference[] = {ScaleId::minPent,  ScaleId::blues,   ScaleId::natMin,  ScaleId::harmMin,
                                   ScaleId::phry,     ScaleId::phryDom, ScaleId::dim7,    ScaleId::pentAdd9,
                                   ScaleId::natMinb5, ScaleId::fDim7,   ScaleId::darkInt, ScaleId::chromNoMaj,
                                   ScaleId::chromatic};
static_assert(std::size(kPreference) == kScaleCount);

}  // namespace

ScaleId scaleOfRiff(const Riff& riff) {
  std::bitset<kOctave> played;
  for (const NoteEvent& event : riff.events) {
    const Code c = event.note;
    if (isNote(c) || isBend(c) || isPowerChord(c)) {
      played.set(static_cast<std::size_t>((pitchOf(c) - kScaleRoot) % kOctave));
    }
  }
  for (const ScaleId id : kPreference) {
    if ((played & ~classesOf(scale(id))).none()) return id;
  }
  return ScaleId::chromatic;  // holds every pitch class
}

}  // namespace riff
