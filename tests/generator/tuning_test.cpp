/*
 * Checks how a tuning is named, parsed, and used to move E-standard tab positions, power chords
 * and single codes onto other strings. The table of named tunings drives the broad tests, which
 * work out the expected sound independently as open-string key plus fret; smaller tests pin chosen
 * positions by hand. Tunings are mostly obtained through parseTuning by name, so a parsing failure
 * also upsets the position tests. Tab pitches sit an octave above the sounding keys: 52 sounds as
 * key 40 on E standard.
 */
#include "generator/tuning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace riff {
namespace {

struct NamedCase {
  std::string name;
  // Semitones from the low E down to this tuning's lowest string, 10 for the F# of the 8-string.
  // All notes sound lower by this much, even on drop-d, where only one string is retuned.
  int distance;
  std::string key;
  std::string strings;  // string 1 first
  // Selects which extra rules apply to low-string positions and chord shapes.
  enum Kind { standard, drop, extended } kind;
};

// Rows are compared with namedTunings() by index, so both lists need the same order and length.
const NamedCase kNamed[] = {
    {"e-standard", 0, "E", "e B G D A E", NamedCase::standard},
    {"eb-standard", 1, "Eb", "eb Bb Gb Db Ab Eb", NamedCase::standard},
    {"d-standard", 2, "D", "d A F C G D", NamedCase::standard},
    {"c#-standard", 3, "C#", "c# G# E B F# C#", NamedCase::standard},
    {"c-standard", 4, "C", "c G D# A# F C", NamedCase::standard},
    {"b-standard", 5, "B", "b F# D A E B", NamedCase::standard},
    {"drop-d", 2, "D", "E B G D A D", NamedCase::drop},
    {"drop-c#", 3, "C#", "D# A# F# C# G# C#", NamedCase::drop},
    {"drop-c", 4, "C", "D A F C G C", NamedCase::drop},
    {"drop-b", 5, "B", "C# G# E B F# B", NamedCase::drop},
    {"drop-a", 7, "A", "B F# D A E A", NamedCase::drop},
    {"7-string", 5, "B", "e B G D A E B", NamedCase::extended},
    {"7-string-drop-a", 7, "A", "e B G D A E A", NamedCase::extended},
    {"8-string", 10, "F#", "e B G D A E B F#", NamedCase::extended},
};

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// Every place either tab puts a pitch 52 to 88 on E standard.
std::vector<Fretting> eStandardPlaces() {
  std::vector<Fretting> places;
  for (int p = kLowestPitch; p <= kHighestPitch; ++p) {
    // Both placements of the high pitches are collected. A pitch they place alike is listed twice,
    // which merely repeats a check. The result is dereferenced unchecked, so the loop must stay
    // within the lowest and highest pitch.
    for (HighPitches high : {HighPitches::onTopString, HighPitches::onBString})
      places.push_back(*lowPosition(p, high));
  }
  return places;
}

int pitchAt(const Tuning& t, Fretting at) { return t.openKey(at.string) + at.fret; }

TEST(Tuning, NamedTuningsInListOrderWithTheirDistanceKeyAndStringNames) {
  // Stops the test on a length mismatch, since the loop indexes both lists.
  ASSERT_EQ(namedTunings().size(), std::size(kNamed));
  for (std::size_t i = 0; i < std::size(kNamed); ++i) {
    const NamedCase& c = kNamed[i];
    const Tuning& t = namedTunings()[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.name(), c.name);
    EXPECT_EQ(t.distance(), c.distance);
    EXPECT_EQ(keyName(t), c.key);
    EXPECT_EQ(joined(stringNames(t)), c.strings);
    EXPECT_EQ(t.strings(), c.kind == NamedCase::extended ? (c.name == "8-string" ? 8 : 7) : 6);
    ASSERT_TRUE(parseTuning(c.name));
    EXPECT_EQ(*parseTuning(c.name).tuning, t);
  }
  EXPECT_TRUE(eStandard().isEStandard());
  EXPECT_EQ(Tuning(), eStandard());
}

TEST(Tuning, EveryPlaceSoundsItsPitchMovedDownByTheDistance) {
  for (const NamedCase& c : kNamed) {
    const Tuning t = *parseTuning(c.name).tuning;
    SCOPED_TRACE(c.name);
    for (const Fretting e : eStandardPlaces()) {
      const Fretting at = onTuning(t, e);
      // The expected key comes from the E-standard position alone. Low string, fret 3 is pitch 55,
      // key 43; drop-d must sound 41, which is its open D (38) plus 3.
      const int eKey = soundingKey(openString(e.string) + e.fret);
      EXPECT_EQ(pitchAt(t, at), eKey - c.distance) << e.string << "/" << e.fret;
      EXPECT_GE(at.fret, 0);
      EXPECT_LE(at.fret, kHighestFret);
      EXPECT_GE(at.string, 1);
      EXPECT_LE(at.string, t.strings());
      switch (c.kind) {
        // Every string is lowered equally, so no position changes.
        case NamedCase::standard: EXPECT_EQ(at, e); break;
        case NamedCase::drop:
          // The low string drops by the full distance and keeps its frets. The others drop two
          // semitones less, so their notes sit two frets lower or move to another string.
          if (e.string == 6) {
            EXPECT_EQ(at, e) << "the low string keeps its frets";
          }
          break;
        case NamedCase::extended:
          if (e.string == 6) {
            EXPECT_EQ(at, (Fretting{t.strings(), e.fret})) << "low-string notes on the lowest";
          }
          break;
      }
    }
  }
}

TEST(Tuning, SevenAndEightStringsPlayTheShapesOnTheStringsAboveTheLowest) {
  const Tuning seven = *parseTuning("7-string").tuning;
  const Tuning eight = *parseTuning("8-string").tuning;
  // A fifth-fret note on the A string (58-62 run) moves to the E string of the seven-string,
  // fret kept; on the eight-string to the B string, fret kept (all fourths from there up).
  EXPECT_EQ(onTuning(seven, {5, 5}), (Fretting{6, 5}));
  EXPECT_EQ(onTuning(eight, {5, 5}), (Fretting{7, 5}));
  // A B-string note crosses the major third one string lower: one fret down.
  EXPECT_EQ(onTuning(seven, {2, 7}), (Fretting{3, 6}));
  // Worked through in keys: 59 + 7 = 66, less 10 is 56, which is the D string (50) at fret 6.
  EXPECT_EQ(onTuning(eight, {2, 7}), (Fretting{4, 6}));
  EXPECT_EQ(mutedStringsOn(seven), (std::array<int, 3>{7, 6, 5}));
  EXPECT_EQ(mutedStringsOn(eight), (std::array<int, 3>{8, 7, 6}));
}

TEST(Tuning, DropTuningsMoveNotesBelowTheNutToTheNextLowerString) {
  const Tuning dropD = *parseTuning("drop-d").tuning;
  EXPECT_EQ(onTuning(dropD, {5, 1}), (Fretting{6, 6})) << "A# on the A string: fret -1 there, 6 on low D";
  // Key 51 less 2 is 49, one below the open D string (50), so it goes to the A string: 45 + 4.
  EXPECT_EQ(onTuning(dropD, {4, 1}), (Fretting{5, 4}));
  // Key 55 less 2 is 53, still reachable on the same string at fret 3, so the string is kept.
  EXPECT_EQ(onTuning(dropD, {4, 5}), (Fretting{4, 3}));
}

TEST(Tuning, PowerChordsSoundRootAndFifthAndUseTheOneFingerShapeOnADroppedString) {
  for (const NamedCase& c : kNamed) {
    const Tuning t = *parseTuning(c.name).tuning;
    SCOPED_TRACE(c.name);
    for (int root = kLowestPitch; root <= kHighestPitch; ++root) {
      const Fretting e = *lowPosition(root, HighPitches::onBString);
      const std::vector<Fretting> shape = powerChordOn(t, e);
      ASSERT_GE(shape.size(), 2u);
      const int rootKey = soundingKey(t, root);
      EXPECT_EQ(pitchAt(t, shape[0]), rootKey) << root;
      EXPECT_EQ(pitchAt(t, shape[1]), rootKey + kFifth) << root;
      EXPECT_EQ(shape[1].string, shape[0].string - 1);
      // The one-finger shape needs the root on the lowest string and a fifth of 7 semitones up to
      // the next. Drop-d has 45 - 38 = 7 and 7-string-drop-a 40 - 33 = 7, but the plain 7-string
      // only 40 - 35 = 5, so it keeps the two-note shape.
      const bool oneFinger = shape[0].string == t.strings() && c.kind != NamedCase::standard &&
                             t.openKey(t.strings() - 1) - t.openKey(t.strings()) == kFifth;
      if (oneFinger) {
        ASSERT_EQ(shape.size(), 3u) << root;
        EXPECT_EQ(shape[1].fret, shape[0].fret);
        EXPECT_EQ(shape[2], (Fretting{shape[0].string - 2, shape[0].fret}));
        // The third string lies a fourth above the second, so the same fret there gives 7 + 5 = 12
        // semitones.
        EXPECT_EQ(pitchAt(t, shape[2]), rootKey + 12);
      } else {
        EXPECT_EQ(shape.size(), 2u) << root;
      }
      if (c.kind == NamedCase::standard) {
        const PowerChordFrets chord = powerChordFrets(e);
        EXPECT_EQ(shape[0], chord.root);
        EXPECT_EQ(shape[1], chord.fifth);
      }
    }
  }
}

TEST(Tuning, PlayedKeysAreTheTabsSoundingNotes) {
  const Tuning dropC = *parseTuning("drop-c").tuning;
  EXPECT_EQ(playedKeys(dropC, kChug), (std::vector<int>{36}));
  EXPECT_EQ(playedKeys(dropC, 252), (std::vector<int>{36, 43, 48}));  // one-finger on the open low C
  // A bend is listed by the key it starts from, here 51 - 4 = 47.
  EXPECT_EQ(playedKeys(dropC, 163), (std::vector<int>{soundingKey(63) - 4}));
  EXPECT_EQ(playedKeys(dropC, kMuted), (std::vector<int>{36, 43, 48}));
  EXPECT_EQ(playedKeys(dropC, kRest), (std::vector<int>{}));
  // A harmonic stays at its string and fret, so it sounds that string's partial.
  EXPECT_EQ(playedKeys(dropC, 355), (std::vector<int>{36 + 31}));
  // The harmonic sounds 31 semitones, two octaves and a fifth, over its open string. Drop C lowers
  // the A string by 2 (45 to 43), so this harmonic falls by 2 and not by the tuning's distance of
  // 4.
  EXPECT_EQ(playedKeys(dropC, 360), (std::vector<int>{43 + 31}));
  EXPECT_EQ(playedKeys(eStandard(), 355), (std::vector<int>{soundingKey(kHarmonics[0])}));
  const Tuning seven = *parseTuning("7-string").tuning;
  EXPECT_EQ(playedKeys(seven, 455), (std::vector<int>{soundingKey(55) - 5}));
  EXPECT_EQ(playedKeys(seven, 257), (std::vector<int>{soundingKey(57) - 5, soundingKey(57) - 5 + kFifth}));
}

TEST(Tuning, ParsesNotesLowToHigh) {
  struct Case {
    std::string text;
    std::string name;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"C G C F A D", "drop-c", {36, 43, 48, 53, 57, 62}},
      {"c2,g2,c3,f3,a3,d4", "drop-c", {36, 43, 48, 53, 57, 62}},
      {"DROP-D", "drop-d", {38, 45, 50, 55, 59, 64}},
      {" drop-c\t", "drop-c", {36, 43, 48, 53, 57, 62}},
      {"B E A D G B E", "7-string", {35, 40, 45, 50, 55, 59, 64}},
      {"F# B E A D G B E", "8-string", {30, 35, 40, 45, 50, 55, 59, 64}},
      {"D A D F# A D", "D A D F# A D", {38, 45, 50, 54, 57, 62}},
      {"C G C G C E", "C G C G C E", {36, 43, 48, 55, 60, 64}},
      {"E2 C3 D3 G3 B3 E4", "E2 C3 D3 G3 B3 E4", {40, 48, 50, 55, 59, 64}},
      {"Eb Bb Eb Ab C F", "D# A# D# G# C F", {39, 46, 51, 56, 60, 65}},
      {"F1 C2 F2 A#2 D#3 G#3", "F C F A# D# G#", {29, 36, 41, 46, 51, 56}},
      {"E2 A2 D3 G3 B3 E5", "E2 A2 D3 G3 B3 E5", {40, 45, 50, 55, 59, 76}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TuningResult r = parseTuning(c.text);
    ASSERT_TRUE(r) << r.problem;
    // A tuning whose keys match a named one takes that name, however it was typed. Others are
    // spelled in sharps, with octaves only where the bare letters would not read back: the last
    // case keeps E5 because a bare E would be read as E4.
    EXPECT_EQ(r.tuning->name(), c.name);
    EXPECT_EQ(std::vector<int>(r.tuning->keysLowToHigh().begin(), r.tuning->keysLowToHigh().end()), c.keys);
    // The name reads back as the same tuning.
    EXPECT_EQ(*parseTuning(r.tuning->name()).tuning, *r.tuning);
  }
}

TEST(Tuning, RefusesWhatIsNoTuningInOneLine) {
  struct Case {
    std::string text;
    std::string says;
  };
  // Strings must strictly rise, and a bare letter is not lifted an octave to make them do so: the
  // C in "E A D C B E" is read as C3 (48), below D3 (50). The lowest string is bounded too: E1
  // (28) and F2 (41) are refused here, while F1 (29) and E2 (40) are accepted in the test above.
  const Case cases[] = {
      {"drop-q", "unknown tuning \"drop-q\""},
      {"", "unknown tuning \"\""},
      {"E A D G H E", "\"H\" in \"E A D G H E\" is not a note"},
      {"E A D", "a tuning has 6, 7 or 8 strings; \"E A D\" has 3"},
      {"E A D G B E A D G", "has 9"},
      {"E2 A2 D3 C3 B3 E4", "do not rise from low to high: C3 is not above D3"},
      {"E2 E2 D3 G3 B3 E4", "E2 is not above E2"},
      {"E A D C B E", "do not rise from low to high: C3 is not above D3"},
      {"E A D G G E", "G3 is not above G3"},
      {"E C D G B E", "C2 is not above E2 (give octaves"},
      {"E1 A1 D2 G2 B2 E3", "the lowest string of \"E1 A1 D2 G2 B2 E3\" is E1"},
      {"F2 A#2 D#3 G#3 C4 F4", "is F2"},
      {"E2 A2 D3 G3 B3 E44", "\"E44\" in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TuningResult r = parseTuning(c.text);
    EXPECT_FALSE(r);
    // The expected text is only a part of the message, so wording around it may change freely.
    EXPECT_NE(r.problem.find(c.says), std::string::npos) << r.problem;
    EXPECT_EQ(r.problem.find('\n'), std::string::npos);
  }
  // The constructor enforces the rising order itself, for callers that bypass the parser: 39
  // follows 40 here.
  EXPECT_THROW(Tuning("bad", {40, 39, 50, 55, 59, 64}), std::invalid_argument);
}

}  // namespace
}  // namespace riff
