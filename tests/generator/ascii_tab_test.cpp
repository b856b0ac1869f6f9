#include "generator/ascii_tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "generator/generator.h"
#include "support/events.h"

namespace riff {
namespace {

using test::eventList;
using test::repeated;

std::string cellsOf(Code code) {
  const AsciiEntry e = asciiCells(code);
  std::string s;
  for (const auto& cell : e) s += std::string(cell.data(), 2) + "|";
  return s;  // strings 1 to 6, then the annotation, each followed by '|'
}

TEST(AsciiTable, TellingRows) {
  struct Case {
    Code code;
    const char* cells;
  };
  const Case cases[] = {
      {52, "--|--|--|--|--|0-|  |"},  {57, "--|--|--|--|--|5-|  |"},    {62, "--|--|--|--|5-|--|  |"},
      {63, "--|--|--|1-|--|--|  |"},  {72, "--|--|--|10|--|--|  |"},    {252, "--|--|--|--|2-|0-|  |"},
      {258, "--|--|--|3-|1-|--|  |"}, {269, "--|--|9-|7-|--|--|  |"},   {169, "--|--|--|7-|--|--|b |"},
      {355, "--|--|--|--|--|3-|* |"}, {360, "--|--|--|--|3-|--|* |"},   {366, "--|--|--|4-|--|--|* |"},
      {455, "--|--|--|--|--|3-|  |"}, {kRest, "r-|--|--|--|--|--|  |"}, {kMuted, "--|--|--|x-|x-|x-|  |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cellsOf(c.code), c.cells) << c.code;
    EXPECT_TRUE(asciiEntry(c.code).has_value()) << c.code;
  }
}

TEST(AsciiTable, HoldsExactlyItsCodesAndStillDrawsOthersLegibly) {
  int held = 0;
  for (int code = -10; code < 1000; ++code) held += asciiEntry(static_cast<Code>(code)).has_value();
  EXPECT_EQ(held, 21 + 18 + 18 + 3 + 6 + 2);
  for (int outside : {73, 88, 170, 288, 352, 458, 30, 999, int{kSlotNote}}) {
    EXPECT_FALSE(asciiEntry(static_cast<Code>(outside)).has_value()) << outside;
  }
  // Beyond the table, pitches continue up the higher strings; unknown codes show a "?".
  EXPECT_EQ(cellsOf(76), "--|5-|--|--|--|--|  |");
  EXPECT_EQ(cellsOf(88), "12|--|--|--|--|--|  |");
  EXPECT_EQ(cellsOf(185), "9-|--|--|--|--|--|b |");
  EXPECT_EQ(cellsOf(285), "16|14|--|--|--|--|  |");
  EXPECT_EQ(cellsOf(273), "--|9-|6-|--|--|--|  |");  // a G-string root: its fifth three frets up on B
  EXPECT_EQ(cellsOf(999), "?-|--|--|--|--|--|? |");
}

TEST(AsciiTab, EighthChugsGiveEightCellsABar) {
  const auto lines = asciiTab(repeated(52, 50, 32));
  const std::string bar = "0---0---0---0---0---0---0---0---|";
  EXPECT_EQ(lines[5], "|" + bar + bar + bar + bar);
  EXPECT_EQ(lines[0], "|" + std::string(32, '-') + "|" + std::string(32, '-') + "|" + std::string(32, '-') +
                          "|" + std::string(32, '-') + "|");
  for (const auto& line : lines) EXPECT_EQ(line.size(), lines[0].size());
}

TEST(AsciiTab, SpacingFollowsDurationsAndLinesKeepOneWidth) {
  // A quarter, two sixteenths and an eighth: one beat plus one beat.
  auto lines = asciiTab(eventList({{60, 100}, {64, 25}, {65, 25}, {kRest, 50}}), 4);
  EXPECT_EQ(lines[4], "|3---------------");
  EXPECT_EQ(lines[3], "|--------2-3-----");
  EXPECT_EQ(lines[0], "|------------r---");
  // A sextuplet adds no spacing: six events in twelve characters.
  lines = asciiTab(eventList({{52, 17}, {53, 17}, {54, 17}, {55, 17}, {56, 17}, {57, 15}}), 4);
  EXPECT_EQ(lines[5], "|0-1-2-3-4-5-");
  EXPECT_EQ(lines[5].size(), 13u);
  // A two-beat triplet and any other duration keep every line the same width.
  lines = asciiTab(eventList({{64, 66}, {62, 66}, {59, 68}, {999, 200}, {kMuted, 33}, {366, 34}}), 4);
  for (const auto& line : lines) EXPECT_EQ(line.size(), lines[0].size());
  EXPECT_EQ(lines[6].substr(0, 1), " ");
}

TEST(AsciiTab, BarLinesFallAfterEveryFourBeats) {
  const auto lines = asciiTab(repeated(64, 100, 16));
  EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), '|'), 5);
  EXPECT_EQ(lines[3].back(), '|');
  EXPECT_EQ(lines[6].back(), ' ');
}

TEST(AsciiTab, DisplayWritesSevenLines) {
  RecordingConsole console;
  displayASCIITab(repeated(52, 100, 16), 4, console);
  ASSERT_EQ(console.lines.size(), 7u);
  EXPECT_EQ(console.lines[5].substr(0, 4), "|0--");
}

// ---- The tab of a tuning

// One riff holding every kind of code: chugs and notes on every string, a bend, power chords
// on the low, A and D strings and on the top string, the three harmonics, a bass chug, a rest and
// a muted hit.
Riff everyKind() {
  const Code codes[] = {kChug, 55,  57,  60,  65,  74,  77,    85,     157, 252, 255, 259,
                        265,   283, 355, 360, 366, 455, kRest, kMuted, 62,  70,  72,  kChug};
  Riff riff;
  for (const Code c : codes) riff.events.push_back({c, kEighth});
  while (riff.events.size() < 2 * kBeats) riff.events.push_back({kChug, kEighth});
  return riff;
}

// What a tab line shows at a column: the fret there, -1 for none, -2 for another mark.
int fretAt(const std::string& line, int column) {
  const char a = line[static_cast<std::size_t>(column)], b = line[static_cast<std::size_t>(column) + 1];
  if (a == '-') return -1;
  if (a < '0' || a > '9') return -2;
  return b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : a - '0';
}

// The places a tab shows for event `event`: string and fret, strings 1 (top line) down.
std::map<int, int> placesAt(const std::vector<std::string>& lines, int column) {
  std::map<int, int> places;
  for (std::size_t l = 0; l + 1 < lines.size(); ++l) {
    const int fret = fretAt(lines[l], column);
    if (fret >= 0) places[static_cast<int>(l) + 1] = fret;
  }
  return places;
}

// E standard moved down (every string as E standard's, lower); a drop tuning; seven or eight
// strings, whose six lowest are tuned in fourths (the major third lies one string higher).
enum class Shape { standard, drop, extended };

TEST(TunedAsciiTab, EveryTuningsLinesNamesAndFretsFollowTheModel) {
  struct Case {
    const char* name;
    Shape shape;
  };
  const Case cases[] = {
      {"eb-standard", Shape::standard}, {"d-standard", Shape::standard}, {"c#-standard", Shape::standard},
      {"c-standard", Shape::standard},  {"b-standard", Shape::standard}, {"drop-d", Shape::drop},
      {"drop-c#", Shape::drop},         {"drop-c", Shape::drop},         {"drop-b", Shape::drop},
      {"drop-a", Shape::drop},          {"7-string", Shape::extended},   {"7-string-drop-a", Shape::drop},
      {"8-string", Shape::extended},
  };
  ASSERT_EQ(std::size(cases) + 1, namedTunings().size());
  const Riff riff = everyKind();
  const std::array<std::string, kTabLines> plain = asciiTab(riff);
  const std::vector<int> plainColumns = asciiTabColumns(riff);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tuning tuning = *parseTuning(c.name).tuning;
    const int n = tuning.strings();
    const std::vector<std::string> lines = asciiTab(riff, tuning);
    ASSERT_EQ(static_cast<int>(lines.size()), n + 1);
    ASSERT_EQ(asciiTabLines(tuning), n + 1);
    // The names, padded to one width, open the string lines; blanks open the annotation line.
    const std::vector<std::string> names = stringNames(tuning);
    std::size_t width = 0;
    for (const std::string& name : names) width = std::max(width, name.size());
    for (int s = 1; s <= n; ++s) {
      std::string opening = names[static_cast<std::size_t>(s - 1)];
      opening.resize(width, ' ');
      EXPECT_EQ(lines[static_cast<std::size_t>(s - 1)].substr(0, width + 1), opening + "|");
    }
    EXPECT_EQ(lines.back().substr(0, width + 1), std::string(width + 1, ' '));
    for (const std::string& line : lines) EXPECT_EQ(line.size(), plain[0].size() + width);
    // After the names, the E-standard bar lines on every string.
    for (int s = 1; s <= n; ++s) {
      const std::string& line = lines[static_cast<std::size_t>(s - 1)];
      for (std::size_t k = 0; k < plain[0].size(); ++k)
        EXPECT_EQ(line[width + k] == '|', plain[0][k] == '|') << line;
    }

    const std::vector<int> columns = asciiTabColumns(riff, tuning);
    ASSERT_EQ(columns.size(), riff.events.size());
    for (std::size_t i = 0; i < riff.events.size(); ++i) {
      const Code code = riff.events[i].note;
      SCOPED_TRACE(code);
      const int column = columns[i];
      EXPECT_EQ(column, plainColumns[i] + static_cast<int>(width));
      const std::map<int, int> shown = placesAt(lines, column);
      const std::map<int, int> plainShown = placesAt({plain.begin(), plain.end()}, plainColumns[i]);
      // The annotation is the E-standard one.
      EXPECT_EQ(lines.back().substr(static_cast<std::size_t>(column), 2),
                plain.back().substr(static_cast<std::size_t>(plainColumns[i]), 2));
      if (code == kRest) {
        EXPECT_EQ(lines[0].substr(static_cast<std::size_t>(column), 2), "r-");
        EXPECT_TRUE(shown.empty());
        continue;
      }
      if (code == kMuted) {
        for (int s = 1; s <= n; ++s) {
          const bool struck = s > n - 3;
          EXPECT_EQ(lines[static_cast<std::size_t>(s - 1)].substr(static_cast<std::size_t>(column), 2),
                    struck ? "x-" : "--")
              << s;
        }
        continue;
      }
      ASSERT_FALSE(shown.empty());
      // Every place shown sounds one of what the guitar plays, and together they are all of it.
      std::vector<int> sounding;
      for (const auto& [string, fret] : shown) sounding.push_back(tuning.openKey(string) + fret);
      std::vector<int> played = playedKeys(tuning, code);
      if (const NaturalHarmonic* h = harmonicOf(code)) {
        // A harmonic is touched at its fret on its string: it sounds that string's partial.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.begin()->first, h->string + n - 6);
        EXPECT_EQ(shown.begin()->second, h->fret);
        EXPECT_EQ(played, std::vector<int>{tuning.openKey(h->string + n - 6) + h->partialRise});
        continue;
      }
      std::sort(played.begin(), played.end());
      std::sort(sounding.begin(), sounding.end());
      EXPECT_EQ(sounding, played);
      // The riff's pitch moved down by the tuning's distance: a note's, a power chord's root.
      EXPECT_EQ(sounding.front(), soundingKey(tuning, pitchOf(code)));
      // A string the tuning tunes as E standard's, moved down by the distance, keeps the frets
      // of the notes on it, as many strings from the lowest.
      const auto tunedAsEStandard = [&](int s) {
        return tuning.openKey(s + n - 6) == soundingKey(openString(s)) - tuning.distance();
      };
      if (c.shape == Shape::standard) {
        // Every string: every fret kept, power chords included.
        std::map<int, int> moved;
        for (const auto& [string, fret] : plainShown) moved[string + n - 6] = fret;
        EXPECT_EQ(shown, moved);
      }
      if (!isPowerChord(code) && tunedAsEStandard(plainShown.begin()->first)) {
        EXPECT_EQ(shown,
                  (std::map<int, int>{{plainShown.begin()->first + n - 6, plainShown.begin()->second}}));
      }
      const bool onLowString = plainShown.count(6) > 0;
      if (c.shape == Shape::extended && isPowerChord(code) && onLowString) {
        // The riff's low-string shapes sit on the lowest strings, at their frets.
        EXPECT_EQ(shown, (std::map<int, int>{{n, plainShown.at(6)}, {n - 1, plainShown.at(5)}}));
      }
      if (c.shape == Shape::drop) {
        // The low string's frets kept; a power chord there is the one-finger shape: root, fifth
        // and octave at one fret.
        EXPECT_TRUE(tunedAsEStandard(6));
        if (onLowString && isPowerChord(code)) {
          const int fret = plainShown.at(6);
          EXPECT_EQ(shown, (std::map<int, int>{{n, fret}, {n - 1, fret}, {n - 2, fret}}));
          EXPECT_EQ(sounding, (std::vector<int>{sounding[0], sounding[0] + 7, sounding[0] + 12}));
        }
      }
      if (isPowerChord(code)) {
        EXPECT_EQ(sounding[1], sounding[0] + 7);
      }
    }
  }
}

TEST(TunedAsciiTab, ReadsAsAGuitaristWritesIt) {
  Riff riff;
  for (const Code c : {kChug, Code{255}, Code{62}, Code{355}}) riff.events.push_back({c, kQuarter});
  const auto text = [&](const char* tuning) {
    std::string all;
    for (const std::string& line : asciiTab(riff, *parseTuning(tuning).tuning)) all += line + "\n";
    return all;
  };
  // A chug, a power chord on the low string (in drop C the one-finger shape), a D (E standard's A
  // string at the fifth fret, drop C's G string at the third), a harmonic.
  EXPECT_EQ(text("drop-c"),
            "D|--------------------------------|\n"
            "A|--------------------------------|\n"
            "F|--------------------------------|\n"
            "C|--------3-----------------------|\n"
            "G|--------3-------3---------------|\n"
            "C|0-------3---------------3-------|\n"
            "                          *        \n");
  EXPECT_EQ(text("c#-standard"),
            "c#|--------------------------------|\n"
            "G#|--------------------------------|\n"
            "E |--------------------------------|\n"
            "B |--------------------------------|\n"
            "F#|--------5-------5---------------|\n"
            "C#|0-------3---------------3-------|\n"
            "                           *        \n");
}

TEST(TunedAsciiTab, EStandardIsTheTabAsItWas) {
  Random sliders(7), rng(8);
  Generator generator(rng);
  for (int n = 0; n < 50; ++n) {
    const Riff& riff = generator.createNotes(anySliders(sliders), 1 + n);
    const std::array<std::string, kTabLines> plain = asciiTab(riff);
    EXPECT_EQ(asciiTab(riff, eStandard()), std::vector<std::string>(plain.begin(), plain.end()));
    EXPECT_EQ(asciiTabColumns(riff, eStandard()), asciiTabColumns(riff));
    RecordingConsole console;
    displayASCIITab(riff, eStandard(), console);
    EXPECT_EQ(console.lines, std::vector<std::string>(plain.begin(), plain.end()));
  }
  RecordingConsole console;
  const Riff riff = everyKind();
  displayASCIITab(riff, *parseTuning("8-string").tuning, console);
  EXPECT_EQ(console.lines, asciiTab(riff, *parseTuning("8-string").tuning));
}

}  // namespace
}  // namespace riff
