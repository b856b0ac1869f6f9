#include "generator/riff_scale.h"

#include <bitset>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generator/generator.h"

namespace riff {
namespace {

// Sixteen quarters: the given codes, then chugs.
Riff riffOf(std::vector<Code> codes) {
  Riff riff;
  for (const Code c : codes) riff.events.push_back({c, kQuarter});
  while (riff.events.size() < static_cast<std::size_t>(kBeats)) riff.events.push_back({kChug, kQuarter});
  return riff;
}

TEST(RiffScale, TheFirstScaleHoldingEveryNoteNamesTheRiff) {
  struct Case {
    std::vector<Code> codes;
    ScaleId scale;
  };
  // Pitches from the E at 52: G 55, A 57, Bb 58, B 59, C 60, D 62, F 53, G# 56, C# 61, D# 63.
  const Case cases[] = {
      {{}, ScaleId::minPent},                             // chugs alone
      {{kRest, kMuted}, ScaleId::minPent},                // nothing pitched
      {{55, 57, 59, 62, 67}, ScaleId::minPent},           // E G A B D, any octave
      {{55, 57, 58, 59}, ScaleId::blues},                 // the blue note Bb
      {{54, 55, 57, 59, 62}, ScaleId::natMin},            // F#: Natural Minor comes first
      {{54, 55, 57, 58, 59, 60, 62}, ScaleId::natMinb5},  // F#, Bb and C
      {{54, 55, 57, 59, 60, 63}, ScaleId::harmMin},       // D#, no D
      {{53, 55, 57, 59, 60, 62}, ScaleId::phry},          // F and D
      {{53, 56, 57, 59, 60, 62}, ScaleId::phryDom},       // F and G#
      {{55, 58, 61}, ScaleId::dim7},                      // E G Bb C#: four notes
      {{53, 56, 59, 62}, ScaleId::phryDom},               // F G# B D: Dim7 on F comes later
      {{53, 56, 58, 59, 62}, ScaleId::chromatic},         // and Bb: G# and Bb with F
      {{53, 55, 58, 59, 63}, ScaleId::darkInt},           // F G Bb B D#
      {{53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63}, ScaleId::chromatic},
      {{53, 54, 55, 57, 58, 59, 60, 61, 62, 63}, ScaleId::chromNoMaj},  // every note but G#
      // Bends count by their fretted pitch, power chords by their root.
      {{kBend + 58}, ScaleId::blues},
      {{kPowerChord + 53}, ScaleId::phry},
      // The bass line and harmonics do not.
      {{kBassChug + 53, kHarmonic + 54}, ScaleId::minPent},
  };
  for (const Case& c : cases) {
    std::string codes;
    for (const Code code : c.codes) codes += std::to_string(code) + ' ';
    SCOPED_TRACE(codes);
    EXPECT_EQ(scaleOfRiff(riffOf(c.codes)), c.scale) << scale(scaleOfRiff(riffOf(c.codes))).name;
  }
}

TEST(RiffScale, AGeneratedRiffIsNamedByAScaleHoldingItsNotesAndMostlyByTheGeneratorsOwn) {
  Random sliders(5), rng(6);
  Generator generator(rng);
  int comparable = 0, same = 0;
  for (int i = 0; i < 2000; ++i) {
    const Riff& riff = generator.createNotes(anySliders(sliders), 1 + i % 30);
    const Param& p = generator.param();
    const ScaleId found = scaleOfRiff(riff);
    const auto classes = [](ScaleId id) {
      std::bitset<12> set;
      for (const int pitch : scale(id).list()) set.set(static_cast<std::size_t>((pitch - kScaleRoot) % 12));
      return set;
    };
    for (const NoteEvent& e : riff.events) {
      if (!isNote(e.note) && !isBend(e.note) && !isPowerChord(e.note)) continue;
      ASSERT_TRUE(classes(found).test(static_cast<std::size_t>((pitchOf(e.note) - kScaleRoot) % 12)))
          << "riff " << i << " note " << e.note << " outside " << scale(found).name;
    }
    // One pitch pass over one scale, no fills: mostly the generator's own scale, unless
    // the notes fit a plainer one.
    if (p.oneStruc && !p.fillsActive) {
      ++comparable;
      same += found == p.scale[0];
    }
  }
  EXPECT_GT(comparable, 300);
  EXPECT_GT(same * 10, comparable * 6) << same << " of " << comparable;  // 403 of 522 with these seeds
}

}  // namespace
}  // namespace riff
