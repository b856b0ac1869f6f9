/*
 * Renders a riff as a MusicXML 4.0 partwise score in which a standard staff and a tablature staff
 * show the same notes. Events are first turned into per-measure slots that hold the pitch, the
 * place on the tuning's strings, the note value and the duration. A pass over each beat group then
 * adds tuplet, beam and slur marks, so the writing functions only read finished slots. Each
 * measure is written twice from the same slots, staff 1 first, then a step back in time and staff
 * 2. The text is built in memory before it goes to the file writer as a whole.
 */
#include "export/musicxml.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "base/files.h"
#include "export/layout_tables.h"
#include "generator/riff_shape.h"

namespace riff {
namespace {

constexpr int kDivisions = kMusicXmlDivisions;
constexpr int kMeasureDivisions = kBeatsPerBar * kDivisions;
static_assert(kDivisions % 12 == 0, "sixteenths, sextuplets and both triplets fall on whole divisions");

// Staff numbers start at 1, so entry 0 is only filler. Each staff has its own voice number, which
// keeps its notes apart from the other staff's in the same measure.
constexpr int kStaffVoice[] = {0, 1, 5};  // by staff number

// How a riff duration is notated: its type and, for a tuplet, how many of them stand in the
// time of how many, and the divisions one whole tuplet fills.
struct NoteValue {
  Hundredths duration;
  const char* type;
  // A ratio of 1 to 1 marks a plain value; isTuplet looks at `actual` alone.
  int actual = 1;
  int normal = 1;
  // Counted in divisions like Written::duration, because markGroup compares the two. It stays 0
  // for plain values, which markGroup skips.
  int tupletSpan = 0;
};
// The quarter must stay first: a default Written and the fallback in valueOf both point at entry
// 0. The short and long members of a tuplet differ only by rounding to hundredths, so 17 and 15
// are both a 16th in a 6:4 sextuplet.
constexpr NoteValue kValues[] = {
    {kQuarter, "quarter"},
    {kEighth, "eighth"},
    {kSixteenth, "16th"},
    {kSextuplet, "16th", 6, 4, kDivisions},
    {kSextupletLast, "16th", 6, 4, kDivisions},
    {kEighthTripletShort, "eighth", 3, 2, kDivisions},
    {kEighthTripletLong, "eighth", 3, 2, kDivisions},
    {kTripletShort, "quarter", 3, 2, 2 * kDivisions},
    {kTripletLong, "quarter", 3, 2, 2 * kDivisions},
};
static_assert(std::size(kValues) == std::size(kDurations), "a notated value for every riff duration");

// Returns a reference into the static table, so the address that measuresOf stores in
// Written::value stays valid.
const NoteValue& valueOf(Hundredths d) {
  for (const NoteValue& v : kValues) {
    if (v.duration == d) return v;
  }
  return kValues[0];  // riffBeats only hands out groups of known durations
}

bool isTuplet(const NoteValue& v) { return v.actual != 1; }
// The duration is left out of the comparison so that the members of one triplet, 33 and 34, count
// as the same tuplet. The span has to be in it: eighth and quarter triplets are both 3:2 and
// differ only in filling one beat or two.
bool sameTuplet(const NoteValue& a, const NoteValue& b) {
  return a.actual == b.actual && a.normal == b.normal && a.tupletSpan == b.tupletSpan;
}
// Compares through string_view because comparing two char pointers would compare addresses, not
// text. Quarter triplets count as unbeamable too, which also decides in writeNote whether a tuplet
// gets a bracket.
bool isBeamable(const NoteValue& v) { return std::string_view(v.type) != "quarter"; }

// The division an event starts on, `offset` hundredths into its beat group.
int divisionsInto(int offset) { return (offset * kDivisions + 50) / 100; }

// One note or rest as both staves write it.
struct Written {
  int key = -1;  // sounding MIDI key; -1 for a rest
  int duration = kDivisions;
  const NoteValue* value = &kValues[0];
  // Such a note takes no time of its own, and writeNote leaves beams and tuplet marks to the main
  // note before it.
  bool chord = false;  // sounds with the note before it
  const char* notehead = nullptr;
  std::optional<Fretting> at;  // where the tablature shows it
  bool bend = false;
  bool harmonic = false;
  bool hammerStart = false, hammerStop = false, pullStart = false, pullStop = false;
  bool tupletStart = false, tupletStop = false;
  std::array<const char*, 2> beams{};  // beam levels 1 and 2
  bool palmMute = false;               // a "P.M." mark starts here
};

// One event: its note, and the other notes of a power chord's shape (the fifth, and the octave
// of the one-finger shape).
struct Slot {
  // A default Slot is a quarter rest, and measuresOf relies on that to fill beats without events.
  Code code = kRest;
  Written note;
  // Copies of the main note made in slotOf, before the duration is known; measuresOf must pass
  // value and duration on to them.
  std::vector<Written> chord;
};

bool isChug(Code c) { return c == kChug || isBassChug(c); }

// The sounding key of a place on the tuning.
int keyAt(const Tuning& tuning, Fretting at) { return tuning.openKey(at.string) + at.fret; }

// The note of a code at a place on the board, as the tablature shows it, moved onto the tuning:
// every pitch is the open string's plus the fret.
Slot slotOf(Code code, const LayoutTable& table, const Tuning& tuning) {
  Slot slot;
  slot.code = code;
  Written& w = slot.note;
  // A code that isKnownCode rejects is not looked up and ends as a rest, so it still takes up its
  // time in the measure.
  const LayoutEntry* entry = isKnownCode(code) ? table.find(code) : nullptr;
  // The rest has an entry of its own in the table, a mark, so it needs its own test. The returned
  // slot keeps key -1, which is what makes it a rest later on.
  if (entry == nullptr || code == kRest) return slot;
  // Muted hits and harmonics come before the fret test because their table entries are marks with
  // fret -1. Their places come from the tuning instead of the entry.
  if (code == kMuted) {
    // The x head on the lowest of the open strings the hit strikes.
    w.at = Fretting{mutedStringsOn(tuning).front(), 0};
    w.key = keyAt(tuning, *w.at);
    w.notehead = "x";
  } else if (const NaturalHarmonic* h = harmonicOf(code)) {
    w.at = harmonicOn(tuning, *h);
    // Open string plus touched fret, not the pitch that rings. This agrees with the touching-pitch
    // element that writeNote adds.
    w.key = keyAt(tuning, *w.at);  // the touching pitch
    w.harmonic = true;
    w.notehead = "diamond";
  } else if (entry->fret >= 0) {
    const Fretting placed{entry->string, entry->fret};
    // The table gives places for E standard; these calls move them onto the tuning. Both results
    // are read through front(), so the shape must hold at least one place, with the main note
    // first.
    const std::vector<Fretting> shape =
        isPowerChord(code) ? powerChordOn(tuning, placed) : std::vector<Fretting>{onTuning(tuning, placed)};
    w.at = shape.front();
    w.key = keyAt(tuning, shape.front());
    w.bend = isBend(code);
    for (std::size_t i = 1; i < shape.size(); ++i) {
      // Copied only after place, key and bend are set, so the extra notes start from the finished
      // main note and replace just what differs. Starting at 1 skips the main note itself.
      Written other = w;
      other.chord = true;
      other.at = shape[i];
      other.key = keyAt(tuning, shape[i]);
      slot.chord.push_back(other);
    }
  }
  return slot;
}

// Tuplet brackets over each run of one tuplet value, closed when a whole tuplet is filled; beams
// over each run of eighths and shorter notes, the second level over their sixteenths.
void markGroup(std::span<Slot> slots) {
  // Divisions gathered in the open tuplet; 0 means none is open. A plain note can be skipped
  // without a reset, since the tuplet note before it has already closed its bracket.
  int filled = 0;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Written& w = slots[i].note;
    if (!isTuplet(*w.value)) continue;
    // The test on `filled` makes a new bracket start after a full tuplet even when the next note
    // has the same value.
    const bool sameAsBefore = i > 0 && filled > 0 && sameTuplet(*slots[i - 1].note.value, *w.value);
    if (!sameAsBefore) {
      w.tupletStart = true;
      filled = 0;
    }
    filled += w.duration;
    const bool sameNext = i + 1 < slots.size() && sameTuplet(*slots[i + 1].note.value, *w.value);
    // With 12 divisions to a beat, six sextuplet notes of 2 reach the span of 12 and close there.
    // A run that breaks off early closes at its last note, so each start gets its stop; a lone
    // tuplet note carries both.
    if (filled >= w.value->tupletSpan || !sameNext) {
      w.tupletStop = true;
      filled = 0;
    }
  }
  // The bounds check lives here so that callers may ask about the position just past the end. A
  // rest has key -1 and so breaks a beam.
  const auto beamable = [&](std::size_t i) {
    return i < slots.size() && slots[i].note.key >= 0 && isBeamable(*slots[i].note.value);
  };
  const auto short16 = [&](std::size_t i) {
    return beamable(i) && std::string_view(slots[i].note.value->type) == "16th";
  };
  for (std::size_t i = 0; i < slots.size();) {
    std::size_t end = i;
    while (beamable(end)) ++end;
    // A single beamable note gets no beam entry, as a beam needs two ends.
    if (end - i >= 2) {
      for (std::size_t k = i; k < end; ++k) {
        slots[k].note.beams[0] = k == i ? "begin" : k + 1 == end ? "end" : "continue";
        if (!short16(k)) continue;
        const bool before = k > i && short16(k - 1);
        const bool after = k + 1 < end && short16(k + 1);
        // A 16th without a 16th neighbour in its run gets a short hook. For 16th, eighth, 16th the
        // first note points forward, having nothing on its left, the eighth has no second level,
        // and the last points backward.
        slots[k].note.beams[1] = before && after ? "continue"
                                 : after         ? "begin"
                                 : before        ? "end"
                                 : k == i        ? "forward hook"
                                                 : "backward hook";
      }
    }
    // At a rest or a quarter `end` equals `i`, and without the i + 1 the loop would never move on.
    i = std::max(end, i + 1);
  }
}

// The events of a riff, measure by measure; beats riffBeats does not reach are quarter rests.
std::array<std::vector<Slot>, kBars> measuresOf(const Riff& riff, const Tuning& tuning) {
  std::array<std::vector<Slot>, kBars> measures;
  const LayoutTable& table = layoutTableFor(riff);
  const RiffBeats beats = riffBeats(riff.events);
  // The last beat covered, counted from 1. It stays 0 when no group is found, and the whole riff
  // is then written as rests.
  int reached = 0;  // beats written
  for (const BeatGroup& group : beats.all()) {
    // Beats count from 1: beat 5 gives (5 - 1) / 4 = 1, the second measure.
    std::vector<Slot>& measure = measures[static_cast<std::size_t>((group.beat - 1) / kBeatsPerBar)];
    const std::span<const NoteEvent> events = group.of(riff.events);
    // Kept as an index because push_back may move the vector's storage. The span over the new
    // slots is therefore made only after the group's last push.
    const std::size_t first = measure.size();
    int offset = 0;
    for (const NoteEvent& e : events) {
      Slot slot = slotOf(e.note, table, tuning);
      slot.note.value = &valueOf(e.sleep);
      // The difference of two rounded positions rather than a rounded length, so errors cannot add
      // up. With 12 divisions a sextuplet's positions 0, 17, 34, 51, 68, 85, 100 become 0, 2, 4,
      // 6, 8, 10, 12, and even the short last note gets 2.
      slot.note.duration = divisionsInto(offset + e.sleep) - divisionsInto(offset);
      for (Written& other : slot.chord) {
        other.value = slot.note.value;
        other.duration = slot.note.duration;
      }
      offset += e.sleep;
      measure.push_back(std::move(slot));
    }
    const std::span<Slot> written(measure.data() + first, events.size());
    // The place is empty when the first event became a rest, and there is then no string to slur
    // on. The figure must have at least three events, as slots 1 and 2 are indexed below.
    if (isHammerFigure(events) && written[0].note.at) {
      // Picked, hammered on and pulled off on the picked note's string, as the tab shows it (on
      // the string and fret the picked note moved to).
      const Fretting picked = *written[0].note.at;
      // Looked up separately, the second note might land on another string, where it could not be
      // hammered on. From fret 5 with a rise of 2 the places read 5, 7, 5. Only the places change
      // here; the keys set by slotOf stand.
      written[1].note.at = Fretting{picked.string, picked.fret + hammerRise(events)};
      written[2].note.at = picked;
      written[0].note.hammerStart = true;
      // The middle note ends the hammer-on and begins the pull-off.
      written[1].note.hammerStop = written[1].note.pullStart = true;
      written[2].note.pullStop = true;
    }
    // Needs the values and durations set above. It sees one group at a time, so no beam or tuplet
    // crosses into the next group.
    markGroup(written);
    // A group that starts on beat 3 and lasts 2 beats reaches beat 4.
    reached = group.beat + group.beats - 1;
  }
  // Keeps the measures full when the groups stop early, which the step back of a whole measure in
  // musicXml depends on.
  for (int beat = reached + 1; beat <= kBeats; ++beat) {
    measures[static_cast<std::size_t>((beat - 1) / kBeatsPerBar)].push_back(Slot{});
  }
  // "P.M." over each run of chugs, within a measure.
  for (std::vector<Slot>& measure : measures) {
    for (std::size_t i = 0; i < measure.size(); ++i) {
      // Only the first chug of a run gets the mark. The check on i == 0 starts afresh in each
      // measure, so a run that crosses a barline is marked again.
      measure[i].note.palmMute = isChug(measure[i].code) && (i == 0 || !isChug(measure[i - 1].code));
    }
  }
  return measures;
}

// Works byte by byte: the five characters replaced are ASCII, so the bytes of a multi-byte UTF-8
// character pass through unchanged.
void escapeInto(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

// Builds the text in one string. Text given to `line` goes out as raw markup, while `element`
// escapes its value, so outside text such as the title has to go through `element`.
class Xml {
 public:
  void line(int depth, std::string_view text) {
    out_.append(static_cast<std::size_t>(2 * depth), ' ');
    out_ += text;
    out_ += '\n';
  }
  // <name>value</name>, the value escaped.
  void element(int depth, std::string_view name, std::string_view value) {
    out_.append(static_cast<std::size_t>(2 * depth), ' ');
    out_ += '<';
    out_ += name;
    out_ += '>';
    escapeInto(out_, value);
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }
  void element(int depth, std::string_view name, int value) { element(depth, name, std::to_string(value)); }
  // Moves the buffer out, so this must be the last call on the object.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

// A note letter and its change in semitones: 1 for a sharp, -1 for a flat, 0 for neither.
struct Spelling {
  const char* step;
  int alter;
};
using Spellings = std::array<Spelling, 12>;  // by pitch class
// Starts at C, to match key % 12. Neither table spells B as C flat or C as B sharp, so the octave
// can be worked out from the key number alone.
constexpr Spellings kSharps = {{{"C", 0},
                                {"C", 1},
                                {"D", 0},
                                {"D", 1},
                                {"E", 0},
                                {"F", 0},
                                {"F", 1},
                                {"G", 0},
                                {"G", 1},
                                {"A", 0},
                                {"A", 1},
                                {"B", 0}}};
constexpr Spellings kFlats = {{{"C", 0},
                               {"D", -1},
                               {"D", 0},
                               {"E", -1},
                               {"E", 0},
                               {"F", 0},
                               {"G", -1},
                               {"G", 0},
                               {"A", -1},
                               {"A", 0},
                               {"B", -1},
                               {"B", 0}}};

// The key signature of the minor key on each pitch class, in fifths (sharps above 0, flats
// below): the riff's key is the minor key of the tuning's lowest open string. A# and D# are read
// as B flat and E flat minor, with fewer accidentals.
constexpr int kMinorFifths[12] = {-3, 4, -1, -6, 1, -4, 3, -2, 5, 0, -5, 2};
static_assert(kMinorFifths[kStandardLowKey % 12] == 1, "E standard: E minor, one sharp");

// How the score writes the riff's key and spells its notes.
struct Key {
  int fifths;
  const Spellings* spellings;
};
// With a lowest string on E the pitch class is 4, giving one sharp and sharp spellings; on D it is
// 2, giving -1 and flats. A signature of 0 uses sharps. The pointer refers to a table of static
// lifetime, so a Key can be copied freely.
Key keyOf(const Tuning& tuning) {
  const int fifths = kMinorFifths[tuning.keysLowToHigh().front() % 12];
  return {fifths, fifths < 0 ? &kFlats : &kSharps};
}

// MusicXML fixes the order of a note's children, so these blocks cannot be swapped: chord, pitch
// or rest, duration, voice, type, time modification, notehead, staff, beams, notations.
void writeNote(Xml& xml, const Written& w, int staff, const Key& key) {
  constexpr int d = 4;
  xml.line(d - 1, "<note>");
  if (w.chord) xml.line(d, "<chord/>");
  if (w.key < 0) {
    xml.line(d, "<rest/>");
  } else {
    const Spelling& s = (*key.spellings)[static_cast<std::size_t>(w.key % 12)];
    xml.line(d, "<pitch>");
    xml.element(d + 1, "step", s.step);
    if (s.alter != 0) xml.element(d + 1, "alter", s.alter);
    // MIDI key 60 is C4: 60 / 12 - 1 = 4.
    xml.element(d + 1, "octave", w.key / 12 - 1);
    xml.line(d, "</pitch>");
  }
  xml.element(d, "duration", w.duration);
  xml.element(d, "voice", kStaffVoice[staff]);
  xml.element(d, "type", w.value->type);
  // Chord notes carry the ratio as well, since their duration is scaled like the main note's; only
  // the bracket is left to the main note.
  if (isTuplet(*w.value)) {
    xml.line(d, "<time-modification>");
    xml.element(d + 1, "actual-notes", w.value->actual);
    xml.element(d + 1, "normal-notes", w.value->normal);
    xml.line(d, "</time-modification>");
  }
  if (w.notehead != nullptr) xml.element(d, "notehead", w.notehead);
  xml.element(d, "staff", staff);
  if (!w.chord) {
    for (int level = 1; level <= 2; ++level) {
      const char* beam = w.beams[static_cast<std::size_t>(level - 1)];
      if (beam != nullptr) xml.line(d, "<beam number=\"" + std::to_string(level) + "\">" + beam + "</beam>");
    }
  }
  const bool tuplet = !w.chord && (w.tupletStart || w.tupletStop);
  // String and fret belong to the tablature alone; bends, slurs and harmonics go on both staves.
  const bool fretted = staff == 2 && w.at.has_value();
  const bool slurred = w.hammerStart || w.hammerStop || w.pullStart || w.pullStop;
  const bool technical = fretted || w.bend || w.harmonic || slurred;
  // Checked up front so that a note without marks gets no empty notations element.
  if (tuplet || technical) {
    xml.line(d, "<notations>");
    // Beamed values go without a bracket, while quarter triplets, which have no beam to show the
    // grouping, get one.
    const char* bracket = isBeamable(*w.value) ? "no" : "yes";
    if (w.tupletStart && !w.chord)
      xml.line(d + 1, std::string("<tuplet type=\"start\" number=\"1\" bracket=\"") + bracket + "\"/>");
    if (w.tupletStop && !w.chord) xml.line(d + 1, "<tuplet type=\"stop\" number=\"1\"/>");
    // Slurs under the hammer-on and the pull-off, as standard notation shows them.
    if (w.hammerStop || w.pullStop) xml.line(d + 1, "<slur type=\"stop\" number=\"1\"/>");
    // The middle note of a hammer figure both ends and starts a slur. Its stop is written first
    // because both slurs use number 1.
    if (w.hammerStart || w.pullStart)
      xml.line(d + 1, "<slur type=\"start\" number=\"1\" placement=\"above\"/>");
    if (technical) {
      xml.line(d + 1, "<technical>");
      if (w.hammerStop) xml.line(d + 2, "<hammer-on number=\"1\" type=\"stop\"/>");
      if (w.pullStop) xml.line(d + 2, "<pull-off number=\"1\" type=\"stop\"/>");
      if (w.hammerStart) xml.line(d + 2, "<hammer-on number=\"1\" type=\"start\">H</hammer-on>");
      if (w.pullStart) xml.line(d + 2, "<pull-off number=\"1\" type=\"start\">P</pull-off>");
      if (fretted) {
        xml.element(d + 2, "string", w.at->string);
        xml.element(d + 2, "fret", w.at->fret);
      }
      if (w.bend) {
        xml.line(d + 2, "<bend>");
        // Counted in semitones, so 0.5 is a quarter tone.
        xml.element(d + 3, "bend-alter", "0.5");
        xml.line(d + 2, "</bend>");
      }
      if (w.harmonic) xml.line(d + 2, "<harmonic><natural/><touching-pitch/></harmonic>");
      xml.line(d + 1, "</technical>");
    }
    xml.line(d, "</notations>");
  }
  xml.line(d - 1, "</note>");
}

void writeAttributes(Xml& xml, const Tuning& tuning, const Key& key) {
  xml.line(3, "<attributes>");
  xml.element(4, "divisions", kDivisions);
  xml.line(4, "<key><fifths>" + std::to_string(key.fifths) + "</fifths><mode>minor</mode></key>");
  xml.line(4, "<time><beats>4</beats><beat-type>4</beat-type></time>");
  xml.element(4, "staves", 2);
  // The pitches are written as they sound; the octave change in the clef makes them appear an
  // octave higher on the staff, as guitar music is usually notated.
  xml.line(
      4, "<clef number=\"1\"><sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change></clef>");
  xml.line(4, "<clef number=\"2\"><sign>TAB</sign><line>5</line></clef>");
  xml.line(4, "<staff-details number=\"2\">");
  xml.element(5, "staff-lines", tuning.strings());
  for (int line = 1; line <= tuning.strings(); ++line) {
    // Line 1 is the lowest string.
    const int open = tuning.openKey(tuning.strings() + 1 - line);
    const Spelling& s = (*key.spellings)[static_cast<std::size_t>(open % 12)];
    xml.line(5, "<staff-tuning line=\"" + std::to_string(line) + "\">");
    xml.element(6, "tuning-step", s.step);
    if (s.alter != 0) xml.element(6, "tuning-alter", s.alter);
    xml.element(6, "tuning-octave", open / 12 - 1);
    xml.line(5, "</staff-tuning>");
  }
  xml.line(4, "</staff-details>");
  xml.line(3, "</attributes>");
}

void writeTempo(Xml& xml, int tempo) {
  xml.line(3, "<direction placement=\"above\">");
  xml.line(4, "<direction-type>");
  xml.line(5, "<metronome>");
  xml.element(6, "beat-unit", "quarter");
  xml.element(6, "per-minute", tempo);
  xml.line(5, "</metronome>");
  xml.line(4, "</direction-type>");
  xml.element(4, "staff", 1);
  // The metronome mark above is what the reader sees; this value is what playback uses.
  xml.line(4, "<sound tempo=\"" + std::to_string(tempo) + "\"/>");
  xml.line(3, "</direction>");
}

// A direction takes effect at the current position in the measure, so this has to be called just
// before the run's first note is written.
void writePalmMute(Xml& xml) {
  xml.line(3, "<direction placement=\"below\">");
  xml.line(4, "<direction-type><words>P.M.</words></direction-type>");
  xml.element(4, "voice", kStaffVoice[1]);
  xml.element(4, "staff", 1);
  xml.line(3, "</direction>");
}

}  // namespace

std::string musicXml(const Riff& riff, const Tuning& tuning, std::string_view title) {
  // A tempo outside this range is written as 120, the same rule the full MIDI export follows.
  const int tempo = riff.tempo >= 20 && riff.tempo <= 1000 ? riff.tempo : 120;
  const std::array<std::vector<Slot>, kBars> measures = measuresOf(riff, tuning);
  const Key key = keyOf(tuning);

  Xml xml;
  xml.line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>");
  xml.line(0,
           "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
           "\"http://www.musicxml.org/dtds/partwise.dtd\">");
  xml.line(0, "<score-partwise version=\"4.0\">");
  xml.line(1, "<work>");
  xml.element(2, "work-title", title);
  xml.line(1, "</work>");
  xml.line(1, "<identification>");
  xml.line(2, "<encoding>");
  xml.element(3, "software", "riffgen");
  xml.line(2, "</encoding>");
  xml.line(1, "</identification>");
  xml.line(1, "<part-list>");
  xml.line(2, "<score-part id=\"P1\">");
  xml.element(3, "part-name", "Electric Guitar");
  xml.line(3, "<score-instrument id=\"P1-I1\">");
  xml.element(4, "instrument-name", "Electric Guitar");
  xml.element(4, "instrument-sound", "pluck.guitar.electric");
  xml.line(3, "</score-instrument>");
  xml.line(3, "<midi-instrument id=\"P1-I1\">");
  xml.element(4, "midi-channel", 1);
  xml.element(4, "midi-program", 31);  // distortion guitar, counted from 1
  xml.line(3, "</midi-instrument>");
  xml.line(2, "</score-part>");
  xml.line(1, "</part-list>");
  xml.line(1, "<part id=\"P1\">");
  for (std::size_t m = 0; m < measures.size(); ++m) {
    xml.line(2, "<measure number=\"" + std::to_string(m + 1) + "\">");
    // Divisions, key, clefs and tuning stay in force for later measures, so they are written once,
    // ahead of the first note.
    if (m == 0) {
      writeAttributes(xml, tuning, key);
      writeTempo(xml, tempo);
    }
    for (int staff = 1; staff <= 2; ++staff) {
      // Staff 1 has moved the position to the end of the measure; this returns it to the start for
      // staff 2. The amount is a whole measure, so the slots' durations must add up to exactly
      // that.
      if (staff == 2) {
        xml.line(3, "<backup>");
        xml.element(4, "duration", kMeasureDivisions);
        xml.line(3, "</backup>");
      }
      for (const Slot& slot : measures[m]) {
        if (staff == 1 && slot.note.palmMute) writePalmMute(xml);
        // The main note has to come first, because a chord element attaches its note to the one
        // written before it.
        writeNote(xml, slot.note, staff, key);
        for (const Written& other : slot.chord) writeNote(xml, other, staff, key);
      }
    }
    if (m + 1 == measures.size()) {
      xml.line(3, "<barline location=\"right\"><bar-style>light-heavy</bar-style></barline>");
    }
    xml.line(2, "</measure>");
  }
  xml.line(1, "</part>");
  xml.line(0, "</score-partwise>");
  return xml.take();
}

std::string musicXml(const Riff& riff, std::string_view title) { return musicXml(riff, eStandard(), title); }

bool writeMusicXml(const Riff& riff, const std::filesystem::path& path, std::string_view title,
                   const Tuning& tuning) {
  return writeWholeFile(path, musicXml(riff, tuning, title)).ok();
}

// Takes the tuning and the title in the other order and forwards to the overload above, so both
// write the same file.
bool writeMusicXml(const Riff& riff, const std::filesystem::path& path, const Tuning& tuning,
                   std::string_view title) {
  return writeMusicXml(riff, path, title, tuning);
}

}  // namespace riff
