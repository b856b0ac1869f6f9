// Both MIDI files on every named tuning: the composition moved down by the tuning's distance,
// nothing else changed.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/small_riffs.h"

#include "export/midi.h"
#include "export/midi_full.h"
#include "generator/generator.h"
#include "generator/riff_shape.h"
#include "generator/tuning.h"

namespace riff {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Where a file holds the key byte of a sounding note: each note on with a velocity, and the
// note off (0x8n, or a note on at velocity 0) that ends a key sounding on its channel. A note on
// at velocity 0 that ends nothing is the simple file's silent rest. Walks every track chunk, with
// running status, and fails the test on a file it cannot walk.
std::vector<std::size_t> soundingKeyBytes(const Bytes& file) {
  std::vector<std::size_t> out;
  std::size_t at = 14;
  while (at + 8 <= file.size()) {
    EXPECT_EQ(std::string(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4),
              "MTrk");
    const std::size_t length = std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
                               std::size_t{file[at + 6]} << 8 | file[at + 7];
    const std::size_t end = at + 8 + length;
    EXPECT_LE(end, file.size());
    if (end > file.size()) return out;
    int sounding[16][128] = {};
    std::uint8_t status = 0;
    const auto variable = [&](std::size_t& i) {
      std::size_t v = 0;
      while (i < end && (file[i] & 0x80) != 0) v = v << 7 | (file[i++] & 0x7F);
      if (i < end) v = v << 7 | file[i++];
      return v;
    };
    for (std::size_t i = at + 8; i < end;) {
      variable(i);  // the delta time
      if (i >= end) break;
      if (file[i] == 0xFF) {
        i += 2;
        i += variable(i);
        continue;
      }
      if ((file[i] & 0x80) != 0) status = file[i++];
      const int kind = status >> 4;
      const int channel = status & 0x0F;
      if ((kind == 0x8 || kind == 0x9) && i + 1 < end) {
        const std::uint8_t key = file[i] & 0x7F;
        const bool on = kind == 0x9 && file[i + 1] != 0;
        if (on) {
          ++sounding[channel][key];
          out.push_back(i);
        } else if (sounding[channel][key] > 0) {
          --sounding[channel][key];
          out.push_back(i);
        }
      }
      i += kind == 0xC || kind == 0xD ? 1 : 2;
    }
    for (const auto& channel : sounding) {
      for (int n : channel) EXPECT_EQ(n, 0) << "a note left sounding at the end of a track";
    }
    at = end;
  }
  EXPECT_EQ(at, file.size());
  return out;
}

// A riff with every figure: chugs, notes, a power chord on the low string and one higher up, a
// bend, the hammer figure, a harmonic, a muted hit, a sextuplet beat and the closing triplet;
// and one with bass chugs.
std::vector<Riff> riffs() {
  std::vector<Riff> out = {
      Riff{{{kChug, 25},  {kChug, 25},  {kChug, 25},  {kChug, 25}, {255, 50},    {273, 50},
            {64, 25},     {66, 25},     {64, 50},     {167, 100},  {59, 17},     {57, 17},
            {55, 17},     {57, 17},     {59, 17},     {60, 15},    {355, 50},    {366, 50},
            {kMuted, 50}, {kRest, 50},  {280, 100},   {64, 100},   {kRest, 100}, {kRest, 100},
            {kRest, 100}, {kRest, 100}, {kRest, 100}, {64, 66},    {67, 66},     {69, 68}},
           180},
      test::padded({{455, 100}, {452, 50}, {452, 50}, {57, 100}, {kMuted, 100}}),
  };
  for (const Riff& r : out) EXPECT_EQ(riffShapeProblem(r.events), "");
  Random sliders(31);
  Random rng(32);
  Generator generator(rng);
  for (int i = 0; i < 60; ++i) out.push_back(generator.createNotes(anySliders(sliders), 1 + i % 30));
  return out;
}

// The file on each named tuning is the E-standard file byte for byte, but for every sounding
// key, which is the tuning's distance lower. The riffs hold every figure, so every kind of note
// either file writes is among them.
TEST(MidiOnTunings, EveryKeyMovesDownByTheDistanceAndNothingElseChanges) {
  const std::pair<const char*, std::function<Bytes(const Riff&, const Tuning&)>> writers[] = {
      {"midiBytes", [](const Riff& r, const Tuning& t) { return midiBytes(r, t); }},
      {"fullMidiBytes", [](const Riff& r, const Tuning& t) { return fullMidiBytes(r, t); }},
  };
  const std::vector<Riff> all = riffs();
  for (const auto& [name, write] : writers) {
    SCOPED_TRACE(name);
    for (std::size_t r = 0; r < all.size(); ++r) {
      SCOPED_TRACE("riff " + std::to_string(r));
      const Bytes standard = write(all[r], eStandard());
      const std::vector<std::size_t> keys = soundingKeyBytes(standard);
      ASSERT_FALSE(keys.empty());
      for (const Tuning& tuning : namedTunings()) {
        SCOPED_TRACE(tuning.name());
        Bytes expected = standard;
        for (std::size_t at : keys)
          expected[at] = static_cast<std::uint8_t>(expected[at] - tuning.distance());
        const Bytes tuned = write(all[r], tuning);
        ASSERT_EQ(tuned.size(), expected.size());
        const auto [got, want] = std::mismatch(tuned.begin(), tuned.end(), expected.begin());
        ASSERT_TRUE(got == tuned.end())
            << "byte " << got - tuned.begin() << " is " << int{*got} << ", not " << int{*want};
      }
    }
  }
}

// The distances the files move by, as a guitarist counts them: what the composition sounds at.
TEST(MidiOnTunings, TheLowChugSoundsTheOpenLowString) {
  const struct {
    const char* tuning;
    int key;
  } cases[] = {{"e-standard", 40},      {"eb-standard", 39}, {"d-standard", 38}, {"drop-d", 38},
               {"c#-standard", 37},     {"drop-c#", 37},     {"c-standard", 36}, {"drop-c", 36},
               {"b-standard", 35},      {"drop-b", 35},      {"7-string", 35},   {"drop-a", 33},
               {"7-string-drop-a", 33}, {"8-string", 30}};
  const Riff chugs = test::padded({{kChug, kQuarter}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tuning);
    const TuningResult tuning = parseTuning(c.tuning);
    ASSERT_TRUE(tuning);
    const Bytes simple = midiBytes(chugs, *tuning.tuning);
    EXPECT_EQ(simple[42], c.key) << "the first note on's key";
    const Bytes full = fullMidiBytes(chugs, *tuning.tuning);
    const std::vector<std::size_t> keys = soundingKeyBytes(full);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(full[keys[0]], c.key);
    EXPECT_EQ(full[keys[0] - 1], 0x91) << "on the palm-mute channel";
  }
}

}  // namespace
}  // namespace riff
