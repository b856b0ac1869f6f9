#include "export/musicxml.h"

#include <algorithm>
#include <array>
#include <map>
#include <ranges>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/small_riffs.h"

#include "export/layout_tables.h"
#include "generator/generator.h"
#include "generator/riff_shape.h"
#include "generator/tuning.h"

namespace riff {
namespace {

constexpr int kQuarterDivisions = kMusicXmlDivisions;
constexpr int kMeasure = 4 * kQuarterDivisions;

using test::after;
using test::padded;

// The document with the white space between tags removed, so that nested elements can be
// searched for as one string.
std::string compact(const std::string& xml) { return std::regex_replace(xml, std::regex(">\\s+<"), "><"); }

// The text between the first `open` at or after `from` and the `close` after it; empty when
// either is missing.
std::string between(const std::string& s, const std::string& open, const std::string& close,
                    std::size_t from = 0) {
  const std::size_t a = s.find(open, from);
  if (a == std::string::npos) return {};
  const std::size_t b = s.find(close, a + open.size());
  if (b == std::string::npos) return {};
  return s.substr(a + open.size(), b - a - open.size());
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

int number(const std::string& s, const std::string& element, int otherwise = -1) {
  const std::string text = between(s, "<" + element + ">", "</" + element + ">");
  return text.empty() ? otherwise : std::stoi(text);
}

// A MIDI key from a step, alter and octave.
int keyOf(const std::string& step, int alter, int octave) {
  static const std::map<std::string, int> kSteps = {{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5},
                                                    {"G", 7}, {"A", 9}, {"B", 11}};
  return kSteps.at(step) + alter + 12 * (octave + 1);
}

struct XmlNote {
  std::string text;  // the whole <note> element
  bool chord = false;
  int key = -1;  // -1 for a rest
  int duration = 0;
  std::string type;
  int staff = 0;
  int voice = 0;
  int string = -1;
  int fret = -1;
  bool afterBackup = false;
};

struct XmlMeasure {
  std::string text;
  std::vector<XmlNote> notes;
  // Where the time cursor stands after each note and backup, from the measure's start.
  std::vector<int> cursor;
  int backups = 0;
  int beforeBackup = -1;  // the cursor when the first backup came

  std::vector<XmlNote> onStaff(int staff) const {
    std::vector<XmlNote> out;
    for (const XmlNote& n : notes) {
      if (n.staff == staff) out.push_back(n);
    }
    return out;
  }
};

// The measures of a compacted document, in order.
std::vector<XmlMeasure> measuresOf(const std::string& xml) {
  std::vector<XmlMeasure> out;
  const std::regex measure("<measure number=\"(\\d+)\">(.*?)</measure>");
  const std::regex item("<note>(.*?)</note>|<backup><duration>(\\d+)</duration></backup>");
  for (auto m = std::sregex_iterator(xml.begin(), xml.end(), measure); m != std::sregex_iterator(); ++m) {
    XmlMeasure x;
    x.text = (*m)[2];
    EXPECT_EQ(std::stoi((*m)[1]), static_cast<int>(out.size()) + 1);
    int cursor = 0;
    for (auto i = std::sregex_iterator(x.text.begin(), x.text.end(), item); i != std::sregex_iterator();
         ++i) {
      if ((*i)[2].matched) {
        if (x.backups++ == 0) x.beforeBackup = cursor;
        cursor -= std::stoi((*i)[2]);
        x.cursor.push_back(cursor);
        continue;
      }
      XmlNote n;
      n.text = (*i)[1];
      n.chord = n.text.starts_with("<chord/>");
      if (n.text.find("<rest/>") == std::string::npos) {
        n.key =
            keyOf(between(n.text, "<step>", "</step>"), number(n.text, "alter", 0), number(n.text, "octave"));
      }
      n.duration = number(n.text, "duration");
      n.type = between(n.text, "<type>", "</type>");
      n.staff = number(n.text, "staff");
      n.voice = number(n.text, "voice");
      n.string = number(n.text, "string");
      n.fret = number(n.text, "fret");
      n.afterBackup = x.backups > 0;
      if (!n.chord) cursor += n.duration;
      x.cursor.push_back(cursor);
      x.notes.push_back(std::move(n));
    }
    out.push_back(std::move(x));
  }
  return out;
}

// The sounding key of each TAB line's open string, from the document's staff-tuning, by string
// number (1 the highest, staff-lines the lowest).
std::map<int, int> tuningOf(const std::string& xml) {
  const int lines = number(xml, "staff-lines");
  std::map<int, int> out;
  const std::regex tuning(
      "<staff-tuning "
      "line=\"(\\d)\"><tuning-step>([A-G])</tuning-step>(?:<tuning-alter>(-?\\d)</tuning-alter>)?"
      "<tuning-octave>(\\d)</tuning-octave></staff-tuning>");
  for (auto t = std::sregex_iterator(xml.begin(), xml.end(), tuning); t != std::sregex_iterator(); ++t) {
    const int alter = (*t)[3].matched ? std::stoi((*t)[3]) : 0;
    out[lines + 1 - std::stoi((*t)[1])] = keyOf((*t)[2], alter, std::stoi((*t)[4]));
  }
  return out;
}

// What every document must hold whatever the riff: four measures of four quarters on each
// staff (staff 1 in voice 1, then a backup of the measure, staff 2 in voice 5), the same notes on
// both staves, a TAB line for each of the tuning's strings, and each TAB note's pitch the open
// string's plus its fret; a power chord's fifth one string above its root, and the one-finger
// shape's octave one above that.
void expectWellFormed(const std::string& xml, const Tuning& on = eStandard()) {
  const std::vector<XmlMeasure> measures = measuresOf(xml);
  ASSERT_EQ(measures.size(), static_cast<std::size_t>(kBars));
  const std::map<int, int> tuning = tuningOf(xml);
  ASSERT_EQ(tuning.size(), static_cast<std::size_t>(on.strings()));
  for (int s = 1; s <= on.strings(); ++s) EXPECT_EQ(tuning.at(s), on.openKey(s)) << "string " << s;
  for (std::size_t m = 0; m < measures.size(); ++m) {
    SCOPED_TRACE("measure " + std::to_string(m + 1));
    const XmlMeasure& x = measures[m];
    // The cursor climbs to a whole measure on staff 1, goes back to 0 and climbs to a whole
    // measure again on staff 2.
    for (int at : x.cursor) {
      EXPECT_GE(at, 0);
      EXPECT_LE(at, kMeasure);
    }
    EXPECT_EQ(x.backups, 1);
    EXPECT_EQ(x.beforeBackup, kMeasure);
    ASSERT_FALSE(x.cursor.empty());
    EXPECT_EQ(x.cursor.back(), kMeasure);
    for (const XmlNote& n : x.notes) EXPECT_EQ(n.afterBackup, n.staff == 2) << n.text;
    const std::vector<XmlNote> one = x.onStaff(1);
    const std::vector<XmlNote> two = x.onStaff(2);
    EXPECT_EQ(one.size() + two.size(), x.notes.size());
    for (int staff : {1, 2}) {
      int total = 0;
      for (const XmlNote& n : staff == 1 ? one : two) {
        if (!n.chord) total += n.duration;
        EXPECT_EQ(n.voice, staff == 1 ? 1 : 5);
      }
      EXPECT_EQ(total, kMeasure) << "staff " << staff;
    }
    ASSERT_EQ(one.size(), two.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i));
      EXPECT_EQ(one[i].key, two[i].key);
      EXPECT_EQ(one[i].duration, two[i].duration);
      EXPECT_EQ(one[i].type, two[i].type);
      EXPECT_EQ(one[i].chord, two[i].chord);
      EXPECT_EQ(one[i].string, -1) << "staff 1 carries no string";
      if (two[i].key < 0) {
        EXPECT_EQ(two[i].string, -1);
        continue;
      }
      ASSERT_TRUE(tuning.contains(two[i].string)) << two[i].text;
      EXPECT_GE(two[i].fret, 0);
      EXPECT_LE(two[i].fret, 24);
      EXPECT_EQ(tuning.at(two[i].string) + two[i].fret, two[i].key) << two[i].text;
      if (two[i].chord) {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(two[i].string, two[i - 1].string - 1) << "a chord note one string above the one before";
        const bool octave = two[i - 1].chord;
        EXPECT_EQ(two[i].key, two[i - 1].key + (octave ? 5 : 7)) << "the fifth, then the octave";
        if (octave) {
          ASSERT_GT(i, 1u);
          EXPECT_FALSE(two[i - 2].chord) << "three notes at most";
          EXPECT_EQ(two[i].fret, two[i - 1].fret) << "the one-finger shape";
          EXPECT_EQ(two[i - 1].fret, two[i - 2].fret) << "the one-finger shape";
        }
      }
    }
  }
}

TEST(MusicXml, FrameHoldsTheScoreThePartAndBothStaves) {
  const std::string raw = musicXml(padded({{64, 100}}, 180));
  EXPECT_TRUE(raw.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\""));
  const std::string xml = compact(raw);
  EXPECT_NE(xml.find("<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
                     "\"http://www.musicxml.org/dtds/partwise.dtd\">"),
            std::string::npos);
  EXPECT_NE(xml.find("<score-partwise version=\"4.0\">"), std::string::npos);
  EXPECT_TRUE(xml.ends_with("</score-partwise>\n"));
  EXPECT_EQ(count(xml, "<score-part id="), 1);
  EXPECT_EQ(count(xml, "<part id="), 1);
  EXPECT_NE(xml.find("<part-name>Electric Guitar</part-name>"), std::string::npos);
  EXPECT_NE(xml.find("<work-title>riffgen riff</work-title>"), std::string::npos);

  const std::string attributes = between(xml, "<attributes>", "</attributes>");
  EXPECT_EQ(count(xml, "<attributes>"), 1);
  EXPECT_EQ(number(attributes, "divisions"), kQuarterDivisions);
  EXPECT_NE(attributes.find("<time><beats>4</beats><beat-type>4</beat-type></time>"), std::string::npos);
  EXPECT_NE(attributes.find("<staves>2</staves>"), std::string::npos);
  EXPECT_NE(
      attributes.find(
          "<clef "
          "number=\"1\"><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef>"),
      std::string::npos);
  EXPECT_NE(attributes.find("<clef number=\"2\"><sign>TAB</sign><line>5</line></clef>"), std::string::npos);
  EXPECT_NE(attributes.find("<staff-details number=\"2\"><staff-lines>6</staff-lines>"), std::string::npos);
  // E2 A2 D3 G3 B3 E4 from line 1, the low string.
  EXPECT_EQ(tuningOf(xml), (std::map<int, int>{{6, 40}, {5, 45}, {4, 50}, {3, 55}, {2, 59}, {1, 64}}));

  EXPECT_NE(xml.find("<metronome><beat-unit>quarter</beat-unit><per-minute>180</per-minute></metronome>"),
            std::string::npos);
  EXPECT_EQ(count(xml, "<sound tempo=\"180\"/>"), 1);
  EXPECT_EQ(count(xml, "<bar-style>light-heavy</bar-style>"), 1);
  expectWellFormed(xml);
  EXPECT_EQ(raw, musicXml(padded({{64, 100}}, 180))) << "the same bytes every time";
}

// One staff-2 note expected: sounding key (-1 a rest), divisions, type, chord, string and fret,
// and what else the note element holds (on both staves).
struct Expected {
  int key;
  int duration;
  std::string type;
  bool chord = false;
  int string = -1;
  int fret = -1;
  std::vector<std::string> holds = {};
};

struct Case {
  const char* name;
  Riff riff;
  int measure;  // where the figure is, 1 to 4
  std::vector<Expected> notes;
  std::array<int, kBars> palmMutes = {};  // "P.M." marks in each measure
};

const std::string kBeam1Begin = "<beam number=\"1\">begin</beam>";
const std::string kBeam1End = "<beam number=\"1\">end</beam>";
const std::string kSixInFour =
    "<time-modification><actual-notes>6</actual-notes><normal-notes>4</normal-notes>";
const std::string kThreeInTwo =
    "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>";
const std::string kHammerStart = "<hammer-on number=\"1\" type=\"start\">H</hammer-on>";
const std::string kHammerStop = "<hammer-on number=\"1\" type=\"stop\"/>";
const std::string kPullStart = "<pull-off number=\"1\" type=\"start\">P</pull-off>";
const std::string kPullStop = "<pull-off number=\"1\" type=\"stop\"/>";
const std::string kSlurStart = "<slur type=\"start\"";
const std::string kSlurStop = "<slur type=\"stop\"";
const std::string kHarmonic = "<harmonic><natural/>";

TEST(MusicXml, EachFigureIsWrittenOnBothStaves) {
  const std::vector<Case> cases = {
      {"quarter, eighths and sixteenths",
       padded({{57, 100}, {59, 50}, {60, 50}, {62, 25}, {63, 25}, {64, 25}, {65, 25}}),
       1,
       {{45, 12, "quarter", false, 6, 5},
        {47, 6, "eighth", false, 5, 2, {kBeam1Begin}},
        {48, 6, "eighth", false, 5, 3, {kBeam1End}},
        {50, 3, "16th", false, 5, 5, {kBeam1Begin, "<beam number=\"2\">begin</beam>"}},
        {51, 3, "16th", false, 4, 1, {"<beam number=\"2\">continue</beam>"}},
        {52, 3, "16th", false, 4, 2},
        {53, 3, "16th", false, 4, 3, {kBeam1End, "<beam number=\"2\">end</beam>"}}}},
      {"sixteenth, eighth, sixteenth: the second beam hooks inward from each end",
       padded({{64, 25}, {65, 50}, {67, 25}}),
       1,
       {{52, 3, "16th", false, 4, 2, {kBeam1Begin, "<beam number=\"2\">forward hook</beam>"}},
        {53, 6, "eighth", false, 4, 3, {"<beam number=\"1\">continue</beam>"}},
        {55, 3, "16th", false, 4, 5, {kBeam1End, "<beam number=\"2\">backward hook</beam>"}}}},
      {"rests",
       padded({{kRest, 50}, {64, 50}}),
       1,
       {{-1, 6, "eighth"}, {52, 6, "eighth", false, 4, 2}, {-1, 12, "quarter"}}},
      {"a sextuplet beat",
       padded({{59, 17}, {57, 17}, {55, 17}, {57, 17}, {59, 17}, {60, 15}}),
       1,
       {{47, 2, "16th", false, 5, 2, {kSixInFour, "<tuplet type=\"start\"", kBeam1Begin}},
        {45, 2, "16th", false, 6, 5, {kSixInFour}},
        {43, 2, "16th", false, 6, 3, {kSixInFour}},
        {45, 2, "16th", false, 6, 5, {kSixInFour}},
        {47, 2, "16th", false, 5, 2, {kSixInFour}},
        {48, 2, "16th", false, 5, 3, {kSixInFour, "<tuplet type=\"stop\"", kBeam1End}}}},
      {"an eighth-note triplet",
       padded({{62, 33}, {64, 33}, {62, 34}}),
       1,
       {{50, 4, "eighth", false, 5, 5, {kThreeInTwo, "<tuplet type=\"start\" number=\"1\" bracket=\"no\"/>"}},
        {52, 4, "eighth", false, 4, 2, {kThreeInTwo}},
        {50, 4, "eighth", false, 5, 5, {kThreeInTwo, "<tuplet type=\"stop\""}}}},
      {"the closing triplet",
       after(14, {{64, 66}, {67, 66}, {69, 68}}),
       4,
       {{-1, 12, "quarter"},
        {-1, 12, "quarter"},
        {52,
         8,
         "quarter",
         false,
         4,
         2,
         {kThreeInTwo, "<tuplet type=\"start\" number=\"1\" bracket=\"yes\"/>"}},
        {55, 8, "quarter", false, 4, 5, {kThreeInTwo}},
        {57, 8, "quarter", false, 4, 7, {kThreeInTwo, "<tuplet type=\"stop\""}}}},
      {"power chords, the fifth a string higher (three frets up from the G string)",
       padded({{255, 100}, {273, 100}}),
       1,
       {{43, 12, "quarter", false, 6, 3},
        {50, 12, "quarter", true, 5, 5},
        {61, 12, "quarter", false, 3, 6},
        {68, 12, "quarter", true, 2, 9}}},
      {"a bend",
       padded({{167, 100}}),
       1,
       {{55, 12, "quarter", false, 4, 5, {"<bend><bend-alter>0.5</bend-alter></bend>"}}}},
      {"hammer figures, all on the picked note's string",
       padded({{64, 25}, {66, 25}, {64, 50}, {57, 25}, {59, 25}, {57, 50}}),
       1,
       {{52, 3, "16th", false, 4, 2, {kHammerStart, kSlurStart}},
        {54, 3, "16th", false, 4, 4, {kHammerStop, kPullStart, kSlurStop, kSlurStart}},
        {52, 6, "eighth", false, 4, 2, {kPullStop, kSlurStop}},
        {45, 3, "16th", false, 6, 5, {kHammerStart}},
        {47, 3, "16th", false, 6, 7, {kHammerStop, kPullStart}},
        {45, 6, "eighth", false, 6, 5, {kPullStop}}}},
      {"natural harmonics at their touching pitch",
       padded({{355, 100}, {366, 100}}),
       1,
       {{43, 12, "quarter", false, 6, 3, {kHarmonic, "<notehead>diamond</notehead>"}},
        {54, 12, "quarter", false, 4, 4, {kHarmonic}}}},
      {"a muted hit on the open low string",
       padded({{kMuted, 50}, {52, 50}}),
       1,
       {{40, 6, "eighth", false, 6, 0, {"<notehead>x</notehead>"}}, {40, 6, "eighth", false, 6, 0}},
       {1, 0, 0, 0}},
      {"chug runs, marked again after a barline",
       padded({{52, 25}, {52, 25}, {52, 25}, {52, 25}, {64, 50}, {52, 50}, {52, 100}, {52, 100}, {52, 100}}),
       1,
       {{40, 3, "16th", false, 6, 0}},
       {2, 1, 0, 0}},
      {"a power chord on the top string moves to the B string",
       padded({{452, 100}, {280, 100}}),
       1,
       {{40, 12, "quarter", false, 6, 0}, {68, 12, "quarter", false, 2, 9}, {75, 12, "quarter", true, 1, 11}},
       {1, 0, 0, 0}},
      {"bass chugs place the whole riff with the harmony-bass layout",
       padded({{455, 100}, {57, 100}, {452, 50}, {452, 50}}),
       1,
       {{43, 12, "quarter", false, 6, 3}, {45, 12, "quarter", false, 5, 0}, {40, 6, "eighth", false, 6, 0}},
       {2, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(riffShapeProblem(c.riff.events), "");
    const std::string xml = compact(musicXml(c.riff));
    expectWellFormed(xml);
    const std::vector<XmlMeasure> measures = measuresOf(xml);
    ASSERT_EQ(measures.size(), 4u);
    for (std::size_t m = 0; m < measures.size(); ++m) {
      EXPECT_EQ(count(measures[m].text, "<words>P.M.</words>"), c.palmMutes[m]) << "measure " << m + 1;
    }
    const XmlMeasure& measure = measures[static_cast<std::size_t>(c.measure - 1)];
    const std::vector<XmlNote> one = measure.onStaff(1);
    const std::vector<XmlNote> two = measure.onStaff(2);
    ASSERT_GE(two.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i));
      const Expected& e = c.notes[i];
      EXPECT_EQ(two[i].key, e.key);
      EXPECT_EQ(two[i].duration, e.duration);
      EXPECT_EQ(two[i].type, e.type);
      EXPECT_EQ(two[i].chord, e.chord);
      EXPECT_EQ(two[i].string, e.string);
      EXPECT_EQ(two[i].fret, e.fret);
      for (const std::string& held : e.holds) {
        EXPECT_NE(two[i].text.find(held), std::string::npos) << held << " in " << two[i].text;
        EXPECT_NE(one[i].text.find(held), std::string::npos) << held << " in " << one[i].text;
      }
    }
  }
}

TEST(MusicXml, TitleIsEscaped) {
  const std::string xml = musicXml(padded({}), "Riff <1> & \"two\" 'x'");
  EXPECT_NE(xml.find("<work-title>Riff &lt;1&gt; &amp; &quot;two&quot; &apos;x&apos;</work-title>"),
            std::string::npos);
  EXPECT_EQ(xml.find("<1>"), std::string::npos);
}

// A damaged riff is written up to its first fault, rests filling the rest; a code no riff holds
// is a rest; a tempo out of range is 120.
TEST(MusicXml, DamagedRiffsStillFillFourMeasures) {
  const std::vector<std::pair<const char*, Riff>> cases = {
      {"three beats", Riff{{{64, 100}, {52, 50}, {52, 50}, {255, 100}}, 120}},
      {"a beat that overruns", Riff{{{64, 100}, {64, 100}, {52, 75}, {52, 50}, {64, 100}}, 120}},
      {"unknown codes", padded({{99, 100}, {-7, 100}, {189, 100}})},
      {"no events at all", Riff{{}, 120}},
      {"a tempo out of range", padded({}, 5)},
  };
  for (const auto& [name, riff] : cases) {
    SCOPED_TRACE(name);
    const std::string xml = compact(musicXml(riff));
    expectWellFormed(xml);
    EXPECT_EQ(count(xml, "<sound tempo=\"" + std::to_string(riff.tempo == 5 ? 120 : riff.tempo) + "\"/>"), 1);
  }
  const std::vector<XmlMeasure> threeBeats =
      measuresOf(compact(musicXml(Riff{{{64, 100}, {52, 50}, {52, 50}, {255, 100}}, 120})));
  ASSERT_EQ(threeBeats.size(), 4u);
  EXPECT_EQ(threeBeats[0].onStaff(2).back().key, -1) << "the fourth beat is a rest";
  EXPECT_EQ(count(threeBeats[3].text, "<rest/>"), 8) << "four quarter rests on each staff";
  const std::vector<XmlMeasure> unknown =
      measuresOf(compact(musicXml(padded({{99, 100}, {-7, 100}, {189, 100}}))));
  EXPECT_EQ(count(unknown[0].text, "<rest/>"), 8);
}

// Generated riffs of every kind: well formed, one note a staff for each event (two for a power
// chord), and each TAB note where the layout table puts its code, but for the hammer figure's
// hammered note, which is on the picked note's string.
TEST(MusicXml, GeneratedRiffsKeepTheLayoutAndFillEveryMeasure) {
  constexpr int kRiffs = 200;
  Random sliders(21);
  Random rng(22);
  Generator generator(rng);
  std::map<std::string, int> seen;
  for (int r = 0; r < kRiffs; ++r) {
    SCOPED_TRACE("riff " + std::to_string(r));
    const Riff riff = generator.createNotes(anySliders(sliders), 1 + r % 30);
    const std::string xml = compact(musicXml(riff));
    expectWellFormed(xml);
    if (testing::Test::HasFailure()) return;

    std::vector<XmlNote> tab;
    for (const XmlMeasure& m : measuresOf(xml)) {
      for (const XmlNote& n : m.onStaff(2)) {
        if (!n.chord) tab.push_back(n);
      }
    }
    ASSERT_EQ(tab.size(), riff.events.size());
    const LayoutTable& table = layoutTableFor(riff);
    std::vector<bool> hammered(riff.events.size(), false);
    const RiffBeats beats = riffBeats(riff.events);
    for (const BeatGroup& g : beats.all()) {
      if (isHammerFigure(g.of(riff.events))) hammered[static_cast<std::size_t>(g.first + 1)] = true;
    }
    for (std::size_t i = 0; i < tab.size(); ++i) {
      const Code code = riff.events[i].note;
      const LayoutEntry* entry = table.find(code);
      ASSERT_NE(entry, nullptr);
      if (code == kRest) {
        EXPECT_EQ(tab[i].key, -1);
        continue;
      }
      if (hammered[i]) {
        EXPECT_EQ(tab[i].string, tab[i - 1].string);
        EXPECT_EQ(tab[i].fret, tab[i - 1].fret + hammerRise(std::span(riff.events).subspan(i - 1, 3)));
      } else if (isPowerChord(code) && entry->string == 1) {
        EXPECT_EQ(tab[i].string, 2);
        EXPECT_EQ(tab[i].fret, entry->fret + 5);
      } else {
        EXPECT_EQ(tab[i].string, entry->string) << "event " << i << " code " << code;
        if (entry->fret >= 0) {
          EXPECT_EQ(tab[i].fret, entry->fret) << "event " << i << " code " << code;
        }
        if (const NaturalHarmonic* h = harmonicOf(code)) {
          EXPECT_EQ(tab[i].fret, h->fret);
        }
      }
      if (isBend(code)) ++seen["bend"];
      if (isPowerChord(code)) ++seen["power chord"];
      if (isHarmonic(code)) ++seen["harmonic"];
      if (code == kMuted) ++seen["muted"];
      if (hammered[i]) ++seen["hammer"];
      if (isBassChug(code)) ++seen["bass chug"];
      if (riff.events[i].sleep == kSextuplet) ++seen["sextuplet"];
      if (isTripletDuration(riff.events[i].sleep)) ++seen["closing triplet"];
    }
    EXPECT_EQ(count(xml, "<bend-alter>"),
              2 * static_cast<int>(std::count_if(riff.events.begin(), riff.events.end(),
                                                 [](const NoteEvent& e) { return isBend(e.note); })));
  }
  for (const char* figure :
       {"bend", "power chord", "harmonic", "muted", "hammer", "bass chug", "sextuplet", "closing triplet"}) {
    EXPECT_GT(seen[figure], 0) << "no generated riff held a " << figure;
  }
}

const Tuning& tuningNamed(const char* name) {
  static std::vector<Tuning> kept;
  const TuningResult t = parseTuning(name);
  EXPECT_TRUE(t) << name;
  return t ? kept.emplace_back(*t.tuning), kept.back() : eStandard();
}

// Each named tuning: as many TAB lines as strings, tuned low to high as the tuning (spelt in the
// key), and the key signature of the minor key on the low string; the notes spelt with flats in
// a flat key and with sharps in a sharp one.
TEST(MusicXml, OnEveryTuningTheTabStaffHasItsStringsAndTheKeyIsTheLowString) {
  const struct {
    const char* tuning;
    int fifths;
    std::string lowestLine;  // line 1's staff-tuning, compacted
  } cases[] = {
      {"e-standard", 1, "<tuning-step>E</tuning-step><tuning-octave>2</tuning-octave>"},
      {"eb-standard", -6,
       "<tuning-step>E</tuning-step><tuning-alter>-1</tuning-alter><tuning-octave>2</tuning-octave>"},
      {"d-standard", -1, "<tuning-step>D</tuning-step><tuning-octave>2</tuning-octave>"},
      {"c#-standard", 4,
       "<tuning-step>C</tuning-step><tuning-alter>1</tuning-alter><tuning-octave>2</tuning-octave>"},
      {"c-standard", -3, "<tuning-step>C</tuning-step><tuning-octave>2</tuning-octave>"},
      {"b-standard", 2, "<tuning-step>B</tuning-step><tuning-octave>1</tuning-octave>"},
      {"drop-d", -1, "<tuning-step>D</tuning-step><tuning-octave>2</tuning-octave>"},
      {"drop-c#", 4,
       "<tuning-step>C</tuning-step><tuning-alter>1</tuning-alter><tuning-octave>2</tuning-octave>"},
      {"drop-c", -3, "<tuning-step>C</tuning-step><tuning-octave>2</tuning-octave>"},
      {"drop-b", 2, "<tuning-step>B</tuning-step><tuning-octave>1</tuning-octave>"},
      {"drop-a", 0, "<tuning-step>A</tuning-step><tuning-octave>1</tuning-octave>"},
      {"7-string", 2, "<tuning-step>B</tuning-step><tuning-octave>1</tuning-octave>"},
      {"7-string-drop-a", 0, "<tuning-step>A</tuning-step><tuning-octave>1</tuning-octave>"},
      {"8-string", 3,
       "<tuning-step>F</tuning-step><tuning-alter>1</tuning-alter><tuning-octave>1</tuning-octave>"},
  };
  ASSERT_EQ(std::size(cases), namedTunings().size());
  // Every pitch class, so that each spelling shows.
  const Riff chromatic = padded({{52, 25},
                                 {53, 25},
                                 {54, 25},
                                 {55, 25},
                                 {56, 25},
                                 {57, 25},
                                 {58, 25},
                                 {59, 25},
                                 {60, 25},
                                 {61, 25},
                                 {62, 25},
                                 {63, 25}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tuning);
    const Tuning& tuning = tuningNamed(c.tuning);
    const std::string xml = compact(musicXml(chromatic, tuning));
    expectWellFormed(xml, tuning);
    EXPECT_NE(xml.find("<staff-lines>" + std::to_string(tuning.strings()) + "</staff-lines>"),
              std::string::npos);
    EXPECT_EQ(count(xml, "<staff-tuning "), tuning.strings());
    EXPECT_NE(xml.find("<staff-tuning line=\"1\">" + c.lowestLine + "</staff-tuning>"), std::string::npos);
    EXPECT_EQ(count(xml, "<key><fifths>" + std::to_string(c.fifths) + "</fifths><mode>minor</mode></key>"),
              1);
    EXPECT_EQ(count(xml, "<alter>-1</alter>"), c.fifths < 0 ? 10 : 0) << "five flats on each staff";
    EXPECT_EQ(count(xml, "<alter>1</alter>"), c.fifths < 0 ? 0 : 10) << "five sharps on each staff";
  }
}

// Figures on a drop tuning and on seven and eight strings, worked out by hand: the low string's
// frets kept on a drop tuning, a power chord rooted there as the one-finger shape, a note whose
// fret would fall below the nut on the next lower string, harmonics at their fret, the muted hit
// on the lowest open string; the riff's low string on the lowest of seven or eight.
TEST(MusicXml, FiguresOnDropAndExtendedTuningsSitWhereAGuitaristPlaysThem) {
  const struct {
    const char* name;
    const char* tuning;
    Riff riff;
    std::vector<Expected> notes;  // the first measure's TAB notes
  } cases[] = {
      {"drop-d: a power chord on the low string in one finger, one higher up as ever",
       "drop-d",
       padded({{255, 100}, {264, 100}, {52, 100}}),
       {{41, 12, "quarter", false, 6, 3},
        {48, 12, "quarter", true, 5, 3},
        {53, 12, "quarter", true, 4, 3},
        {50, 12, "quarter", false, 4, 0},
        {57, 12, "quarter", true, 3, 2},
        {38, 12, "quarter", false, 6, 0}}},
      {"drop-c: low-string frets kept, the A string's first fret down to the low string",
       "drop-c",
       padded({{52, 25}, {57, 25}, {58, 25}, {59, 25}, {167, 100}, {273, 100}, {kMuted, 50}, {kRest, 50}}),
       {{36, 3, "16th", false, 6, 0},
        {41, 3, "16th", false, 6, 5},
        {42, 3, "16th", false, 6, 6},
        {43, 3, "16th", false, 5, 0},
        {51, 12, "quarter", false, 4, 3, {"<bend>"}},
        {57, 12, "quarter", false, 3, 4},
        {64, 12, "quarter", true, 2, 7},
        {36, 6, "eighth", false, 6, 0, {"<notehead>x</notehead>"}},
        {-1, 6, "eighth"}}},
      {"drop-c: harmonics and the hammer figure",
       "drop-c",
       padded({{355, 50}, {360, 50}, {366, 100}, {57, 25}, {59, 25}, {57, 50}}),
       {{39, 6, "eighth", false, 6, 3, {kHarmonic}},
        {46, 6, "eighth", false, 5, 3, {kHarmonic}},
        {52, 12, "quarter", false, 4, 4, {kHarmonic}},
        {41, 3, "16th", false, 6, 5, {kHammerStart}},
        {43, 3, "16th", false, 6, 7, {kHammerStop, kPullStart}},
        {41, 6, "eighth", false, 6, 5, {kPullStop}}}},
      {"7-string: the riff's low string on the seventh, its shapes a string lower",
       "7-string",
       padded({{52, 50}, {kMuted, 50}, {255, 100}, {273, 50}, {280, 50}, {76, 50}, {355, 50}}),
       {{35, 6, "eighth", false, 7, 0},
        {35, 6, "eighth", false, 7, 0, {"<notehead>x</notehead>"}},
        {38, 12, "quarter", false, 7, 3},
        {45, 12, "quarter", true, 6, 5},
        {56, 6, "eighth", false, 4, 6},
        {63, 6, "eighth", true, 3, 8},
        {63, 6, "eighth", false, 3, 8},
        {70, 6, "eighth", true, 2, 11},
        {59, 6, "eighth", false, 3, 4},
        {38, 6, "eighth", false, 7, 3, {kHarmonic}}}},
      {"7-string-drop-a: one finger on the low A",
       "7-string-drop-a",
       padded({{255, 100}}),
       {{36, 12, "quarter", false, 7, 3}, {43, 12, "quarter", true, 6, 3}, {48, 12, "quarter", true, 5, 3}}},
      {"8-string: on the eighth string",
       "8-string",
       padded({{52, 100}, {255, 100}}),
       {{30, 12, "quarter", false, 8, 0}, {33, 12, "quarter", false, 8, 3}, {40, 12, "quarter", true, 7, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(riffShapeProblem(c.riff.events), "");
    const Tuning& tuning = tuningNamed(c.tuning);
    const std::string xml = compact(musicXml(c.riff, tuning));
    expectWellFormed(xml, tuning);
    const std::vector<XmlMeasure> measures = measuresOf(xml);
    ASSERT_EQ(measures.size(), 4u);
    const std::vector<XmlNote> one = measures[0].onStaff(1);
    const std::vector<XmlNote> two = measures[0].onStaff(2);
    ASSERT_GE(two.size(), c.notes.size());
    for (std::size_t i = 0; i < c.notes.size(); ++i) {
      SCOPED_TRACE("note " + std::to_string(i));
      const Expected& e = c.notes[i];
      EXPECT_EQ(two[i].key, e.key);
      EXPECT_EQ(one[i].key, e.key);
      EXPECT_EQ(two[i].duration, e.duration);
      EXPECT_EQ(two[i].chord, e.chord);
      EXPECT_EQ(two[i].string, e.string);
      EXPECT_EQ(two[i].fret, e.fret);
      for (const std::string& held : e.holds) {
        EXPECT_NE(two[i].text.find(held), std::string::npos) << held << " in " << two[i].text;
      }
    }
  }
}

// A TAB note, or a chord's notes, as one event.
struct TabEvent {
  std::vector<XmlNote> notes;  // the root first
};
std::vector<TabEvent> tabEvents(const std::string& xml) {
  std::vector<TabEvent> out;
  for (const XmlMeasure& m : measuresOf(xml)) {
    for (const XmlNote& n : m.onStaff(2)) {
      if (n.chord && !out.empty()) {
        out.back().notes.push_back(n);
      } else {
        out.push_back({{n}});
      }
    }
  }
  return out;
}

// Generated riffs on every named tuning: each note where the model of the tuning places the
// on-screen tab's place (onTuning, powerChordOn, harmonicOn, the muted hit on the lowest string,
// the hammer-on on the picked note's string), sounding the E-standard pitch moved down by the
// distance (the one-finger shape adding the octave, a harmonic touched at its fret on its moved
// string), and every note but a harmonic's and a muted hit's what the guitar plays (playedKeys,
// the keys of the text tab and the sample set). A standard tuning keeps every string and fret, a
// drop tuning the low string's, and seven and eight strings play the riff's low string on their
// lowest at the same frets.
TEST(MusicXml, OnEveryTuningEachNoteIsWhereTheModelPutsItAtItsPitch) {
  Random sliders(41);
  Random rng(42);
  Generator generator(rng);
  // A riff with bass chugs (placed by the harmony-bass layout), then riffs of every kind and hard,
  // thick ones (bends, hammer-ons, harmonics, muted hits and power chords).
  std::vector<Riff> riffs = {padded({{455, 100}, {452, 50}, {452, 50}, {257, 100}, {261, 50}, {kMuted, 50}})};
  const Sliders thick = {Slider{true, 100}, Slider{}, Slider{}, Slider{}, Slider{true, 90}};
  for (int r = 0; r < 40; ++r) {
    riffs.push_back(r % 2 == 0 ? generator.createNotes(anySliders(sliders), 1 + r % 30)
                               : generator.createNotes(thick, 20 + r));
  }
  std::map<std::string, int> oneFinger;
  std::map<std::string, int> seen;
  for (std::size_t r = 0; r < riffs.size(); ++r) {
    SCOPED_TRACE("riff " + std::to_string(r));
    const Riff& riff = riffs[r];
    const LayoutTable& table = layoutTableFor(riff);
    std::vector<bool> hammered(riff.events.size(), false);
    const RiffBeats beats = riffBeats(riff.events);
    for (const BeatGroup& g : beats.all()) {
      if (isHammerFigure(g.of(riff.events))) hammered[static_cast<std::size_t>(g.first + 1)] = true;
    }
    const std::vector<TabEvent> standard = tabEvents(compact(musicXml(riff)));
    ASSERT_EQ(standard.size(), riff.events.size());
    for (const Tuning& tuning : namedTunings()) {
      SCOPED_TRACE(tuning.name());
      const std::string xml = compact(musicXml(riff, tuning));
      expectWellFormed(xml, tuning);
      if (testing::Test::HasFailure()) return;
      const std::vector<TabEvent> tab = tabEvents(xml);
      ASSERT_EQ(tab.size(), riff.events.size());
      const int extra = tuning.strings() - kStrings;
      const bool standardDown = extra == 0 && std::ranges::all_of(std::views::iota(1, 7), [&](int s) {
                                  return tuning.openKey(s) == eStandard().openKey(s) - tuning.distance();
                                });
      for (std::size_t i = 0; i < tab.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const Code code = riff.events[i].note;
        const std::vector<XmlNote>& got = tab[i].notes;
        const std::vector<XmlNote>& was = standard[i].notes;
        if (code == kRest) {
          EXPECT_EQ(got.front().key, -1);
          continue;
        }
        const LayoutEntry& entry = *table.find(code);
        std::vector<Fretting> want;
        if (code == kMuted) {
          want = {{tuning.strings(), 0}};
        } else if (const NaturalHarmonic* h = harmonicOf(code)) {
          want = {harmonicOn(tuning, *h)};
        } else if (hammered[i]) {
          const Fretting picked{tab[i - 1].notes.front().string, tab[i - 1].notes.front().fret};
          want = {{picked.string, picked.fret + hammerRise(std::span(riff.events).subspan(i - 1, 3))}};
        } else if (isPowerChord(code)) {
          want = powerChordOn(tuning, {entry.string, entry.fret});
        } else {
          want = {onTuning(tuning, {entry.string, entry.fret})};
        }
        if (tuning.isEStandard()) {
          if (code == kMuted) ++seen["muted"];
          if (isHarmonic(code)) ++seen["harmonic"];
          if (hammered[i]) ++seen["hammer"];
          if (isPowerChord(code)) ++seen["power chord"];
          if (isBassChug(code)) ++seen["bass chug"];
        }
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
          EXPECT_EQ((Fretting{got[k].string, got[k].fret}), want[k]) << "note " << k << " of code " << code;
        }
        // The pitches: the composition moved down, the octave of the one-finger shape added.
        if (code == kMuted) {
          EXPECT_EQ(got.front().key, tuning.openKey(tuning.strings()));
        } else if (!isHarmonic(code)) {
          EXPECT_EQ(got.front().key, was.front().key - tuning.distance());
          if (isPowerChord(code)) {
            EXPECT_EQ(got[1].key, was[1].key - tuning.distance());
          }
          if (got.size() == 3) {
            EXPECT_EQ(got[2].key, got[0].key + 12);
            ++oneFinger[tuning.name()];
          }
        }
        // The score sounds what the guitar plays (the sample set plays playedKeys).
        if (code != kMuted && !isHarmonic(code)) {
          std::vector<int> keys;
          for (const XmlNote& n : got) keys.push_back(n.key);
          EXPECT_EQ(keys, playedKeys(tuning, code)) << "code " << code;
        }
        // What a guitarist sees: the same tab lower, the low string kept.
        if (standardDown) {
          ASSERT_EQ(got.size(), was.size());
          for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].string, was[k].string);
            EXPECT_EQ(got[k].fret, was[k].fret);
          }
        } else if (was.front().string == kStrings && (extra > 0 || !isHarmonic(code))) {
          EXPECT_EQ(got.front().string, tuning.strings());
          EXPECT_EQ(got.front().fret, was.front().fret);
        }
      }
    }
  }
  for (const char* figure : {"muted", "harmonic", "hammer", "power chord", "bass chug"}) {
    EXPECT_GT(seen[figure], 0) << "no generated riff held a " << figure;
  }
  // Every drop tuning played some power chord rooted on its low string in one finger; the others
  // none.
  for (const Tuning& tuning : namedTunings()) {
    const bool drop = tuning.openKey(tuning.strings() - 1) - tuning.openKey(tuning.strings()) == kFifth;
    EXPECT_EQ(oneFinger[tuning.name()] > 0, drop) << tuning.name();
  }
}

}  // namespace
}  // namespace riff
