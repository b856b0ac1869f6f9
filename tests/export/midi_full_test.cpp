#include "export/midi_full.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include "support/small_riffs.h"

#include "base/files.h"
#include "generator/generator.h"

#include "support/temp_folder.h"

namespace riff {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kBeat = kFullMidiTicksPerBeat;
constexpr int kRiffTicks = kBeats * kBeat;

// The reader: the system's Python, where Debian's python3-mido lives, and the script beside
// this file.
constexpr const char* kPython = RIFF_MIDO_PYTHON;
constexpr const char* kReader = RIFF_MIDI_FULL_READER;

using test::after;
using test::padded;

// [track, channel, start, end, key, velocity] as the reader prints it.
using Note = std::tuple<int, int, int, int, int, int>;
// [track, channel, tick, bend].
using Bend = std::tuple<int, int, int, int>;

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Why the reader cannot run here; empty when it can.
std::string readerMissing() {
  if (::access(kPython, X_OK) != 0) return std::string(kPython) + " is not there";
  const std::string probe = quoted(kPython) + " -c 'import mido' >/dev/null 2>&1";
  if (std::system(probe.c_str()) != 0) return std::string("mido cannot be imported by ") + kPython;
  return {};
}

class FullMidiRead : public test::TempFolderTest {
 protected:
  void SetUp() override {
    test::TempFolderTest::SetUp();
    if (const std::string missing = readerMissing(); !missing.empty()) {
      GTEST_SKIP() << "the MIDI reader cannot run (" << missing << "; install python3-mido)";
    }
  }

  // The reader's summary of each file, in order; an empty list after a failure it reports.
  std::vector<nlohmann::json> read(const std::vector<std::filesystem::path>& files) {
    std::string command = quoted(kPython) + " " + quoted(kReader);
    for (const auto& f : files) command += " " + quoted(f.string());
    command += " 2>" + quoted((dir / "reader.err").string());
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
      ADD_FAILURE() << "cannot run " << command;
      return {};
    }
    std::string text;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = ::pclose(pipe);
    if (status != 0) {
      ADD_FAILURE() << "the reader failed (" << status
                    << "): " << readWholeFile(dir / "reader.err").value_or("no message");
      return {};
    }
    std::vector<nlohmann::json> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      lines.push_back(nlohmann::json::parse(text.substr(at, end - at)));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_EQ(lines.size(), files.size());
    return lines;
  }

  nlohmann::json readOne(const Riff& riff) {
    const std::filesystem::path path = dir / "riff.mid";
    EXPECT_TRUE(writeFullMidi(riff, path));
    std::vector<nlohmann::json> lines = read({path});
    return lines.empty() ? nlohmann::json::object() : lines.front();
  }
};

// What every file holds whatever its notes: three named tracks of sixteen beats, the tempo and
// meter on the conductor track, one program for each instrument channel and the bend range.
void expectFrame(const nlohmann::json& file, int tempo) {
  EXPECT_EQ(file["type"], 1);
  EXPECT_EQ(file["ticks_per_beat"], kBeat);
  EXPECT_EQ(file["tracks"], nlohmann::json::parse(R"([{"name": "riffgen riff", "end": 7680},
      {"name": "Guitar", "end": 7680}, {"name": "Palm mutes", "end": 7680}])"));
  EXPECT_EQ(file["tempos"], (nlohmann::json{{0, tempo == 180 ? 333333 : 500000}}));
  EXPECT_EQ(file["time_signatures"], (nlohmann::json{{0, 4, 4}}));
  EXPECT_EQ(file["programs"], (nlohmann::json{{1, 0, 0, 30}, {2, 1, 0, 28}}));
  // RPN 0 (pitch-bend range) to 2 semitones, 0 cents, then the null RPN.
  EXPECT_EQ(file["controls"], (nlohmann::json{{1, 0, 0, 101, 0},
                                              {1, 0, 0, 100, 0},
                                              {1, 0, 0, 6, 2},
                                              {1, 0, 0, 38, 0},
                                              {1, 0, 0, 101, 127},
                                              {1, 0, 0, 100, 127}}));
  EXPECT_EQ(file["unmatched"], nlohmann::json::array());
}

std::vector<Note> notesOf(const nlohmann::json& file) { return file.value("notes", std::vector<Note>{}); }
std::vector<Bend> bendsOf(const nlohmann::json& file) {
  return file.value("pitch_bends", std::vector<Bend>{});
}

// Each figure once, against the notes and bends a DAW should see. Ticks: a beat is 480, a bar
// 1920; a note stops 10 ticks before its event ends. Velocities: 112 on a bar line, 96 on a
// downstroke, 80 on an upstroke; hammer-on and pull-off three quarters and two thirds of the
// picked note; muted hits 40.
TEST_F(FullMidiRead, EachFigureIsWrittenAsPlayed) {
  struct Case {
    const char* name;
    Riff riff;
    std::vector<Note> notes;
    std::vector<Bend> bends;
  };
  const std::vector<Case> cases = {
      {"plain notes, an octave below the written pitch",
       padded({{64, kQuarter}, {67, kEighth}, {67, kEighth}}),
       {{1, 0, 0, 470, 52, 112}, {1, 0, 480, 710, 55, 96}, {1, 0, 720, 950, 55, 96}},
       {}},
      {"rests only", padded({}), {}, {}},
      {"a tempo of 180", padded({{88, kQuarter}}, 180), {{1, 0, 0, 470, 76, 112}}, {}},
      {"power chord: root and fifth",
       padded({{264, kEighth},
               {kRest, kEighth},
               {kRest, kQuarter},
               {kRest, kQuarter},
               {kRest, kQuarter},
               {271, kQuarter}}),
       {{1, 0, 0, 230, 52, 112},
        {1, 0, 0, 230, 59, 112},
        {1, 0, 1920, 2390, 59, 112},
        {1, 0, 1920, 2390, 66, 112}},
       {}},
      {"bend: a quarter tone up over the first half, centre at the end",
       after(1, {{169, kQuarter}}),
       {{1, 0, 480, 950, 57, 96}},
       {{1, 0, 480, 0},
        {1, 0, 509, 256},
        {1, 0, 538, 512},
        {1, 0, 568, 768},
        {1, 0, 597, 1024},
        {1, 0, 626, 1280},
        {1, 0, 656, 1536},
        {1, 0, 685, 1792},
        {1, 0, 715, 2048},
        {1, 0, 950, 0}}},
      {"hammer figure: legato, hammer-on and pull-off softer",
       after(1, {{64, kSixteenth},
                 {66, kSixteenth},
                 {64, kEighth},
                 {kRest, kQuarter},
                 {kRest, kQuarter},
                 {65, kSixteenth},
                 {68, kSixteenth},
                 {65, kEighth}}),
       {{1, 0, 480, 600, 52, 96},
        {1, 0, 600, 720, 54, 72},
        {1, 0, 720, 950, 52, 64},
        {1, 0, 1920, 2040, 53, 112},
        {1, 0, 2040, 2160, 56, 84},
        {1, 0, 2160, 2390, 53, 74}},
       {}},
      {"three notes that look like a hammer figure but are not one stay picked",
       after(1, {{64, kSixteenth}, {68, kSixteenth}, {64, kEighth}}),
       {{1, 0, 480, 590, 52, 96}, {1, 0, 600, 710, 56, 80}, {1, 0, 720, 950, 52, 96}},
       {}},
      {"harmonics at the pitch of their partial",
       padded({{355, kQuarter}, {360, kQuarter}, {366, kQuarter}}),
       {{1, 0, 0, 470, 71, 112}, {1, 0, 480, 950, 76, 96}, {1, 0, 960, 1430, 78, 96}},
       {}},
      {"chug run: palm mutes, upstrokes lighter",
       padded({{kChug, kSixteenth}, {kChug, kSixteenth}, {kChug, kSixteenth}, {kChug, kSixteenth}}),
       {{2, 1, 0, 110, 40, 112},
        {2, 1, 120, 230, 40, 80},
        {2, 1, 240, 350, 40, 96},
        {2, 1, 360, 470, 40, 80}},
       {}},
      {"bass chugs at their sounding pitch",
       after(1, {{455, kEighth}, {460, kEighth}}),
       {{2, 1, 480, 710, 43, 96}, {2, 1, 720, 950, 48, 96}},
       {}},
      {"muted hit: the low three strings, short and soft, between chugs",
       padded({{kChug, kSixteenth}, {kMuted, kSixteenth}, {kChug, kEighth}}),
       {{2, 1, 0, 110, 40, 112},
        {2, 1, 120, 180, 40, 40},
        {2, 1, 120, 180, 45, 40},
        {2, 1, 120, 180, 50, 40},
        {2, 1, 240, 470, 40, 96}},
       {}},
      {"sextuplet beat: six sixths, every second an upstroke",
       after(1, {{71, kSextuplet},
                 {71, kSextuplet},
                 {71, kSextuplet},
                 {71, kSextuplet},
                 {71, kSextuplet},
                 {71, kSextupletLast}}),
       {{1, 0, 480, 550, 59, 96},
        {1, 0, 560, 630, 59, 80},
        {1, 0, 640, 710, 59, 96},
        {1, 0, 720, 790, 59, 80},
        {1, 0, 800, 870, 59, 96},
        {1, 0, 880, 950, 59, 80}},
       {}},
      {"eighth-note triplet: three thirds",
       after(1, {{69, kEighthTripletShort}, {69, kEighthTripletShort}, {69, kEighthTripletLong}}),
       {{1, 0, 480, 630, 57, 96}, {1, 0, 640, 790, 57, 96}, {1, 0, 800, 950, 57, 96}},
       {}},
      {"closing triplet: three two-thirds over beats 15 and 16",
       after(14, {{67, kTripletShort}, {67, kTripletShort}, {67, kTripletLong}}),
       {{1, 0, 6720, 7030, 55, 96}, {1, 0, 7040, 7350, 55, 96}, {1, 0, 7360, 7670, 55, 96}},
       {}},
      {"five short sixths and a sixteenth still fill their beat",
       after(1, {{71, kSextupletLast},
                 {71, kSextupletLast},
                 {71, kSextupletLast},
                 {71, kSextupletLast},
                 {71, kSextupletLast},
                 {71, kSixteenth}}),
       {{1, 0, 480, 550, 59, 96},
        {1, 0, 560, 630, 59, 96},
        {1, 0, 640, 670, 59, 96},
        {1, 0, 680, 750, 59, 96},
        {1, 0, 760, 830, 59, 96},
        {1, 0, 840, 950, 59, 96}},
       {}},
      {"a code no riff holds is silent",
       padded({{150, kQuarter}, {64, kQuarter}}),
       {{1, 0, 480, 950, 52, 96}},
       {}},
      {"a riff whose shape breaks is written up to the fault",
       Riff{{{64, kQuarter}, {64, kEighth}, {64, kQuarter}, {64, kQuarter}}},
       {{1, 0, 0, 470, 52, 112}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const nlohmann::json file = readOne(c.riff);
    expectFrame(file, c.riff.tempo);
    EXPECT_EQ(notesOf(file), c.notes);
    EXPECT_EQ(bendsOf(file), c.bends);
  }
}

// Generated riffs of every kind: sixteen beats exactly, each note where its event starts, the
// right number of notes on the right track, no two notes of one key and channel at once, and
// the pitch wheel at centre whenever a note that is not a bend starts.
TEST_F(FullMidiRead, GeneratedRiffsLastSixteenBeatsWithoutOverlaps) {
  constexpr int kRiffs = 300;
  Random sliders(11);
  Random rng(12);
  Generator generator(rng);
  std::vector<Riff> riffs;
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < kRiffs; ++i) {
    riffs.push_back(generator.createNotes(anySliders(sliders), 1 + i % 30));
    files.push_back(dir / ("riff" + std::to_string(i) + ".mid"));
    ASSERT_TRUE(writeFullMidi(riffs.back(), files.back()));
  }
  const std::vector<nlohmann::json> read = this->read(files);
  ASSERT_EQ(read.size(), riffs.size());

  int bendsSeen = 0;
  int tempo180 = 0;
  for (std::size_t r = 0; r < riffs.size(); ++r) {
    SCOPED_TRACE("riff " + std::to_string(r));
    const Riff& riff = riffs[r];
    const nlohmann::json& file = read[r];
    expectFrame(file, riff.tempo);
    tempo180 += riff.tempo == 180;

    // Where each sounding event starts, in ticks, and how many notes it gives on each track.
    std::map<std::pair<int, int>, int> expected;  // (track, start) -> notes
    std::vector<int> bendStarts;
    int position = 0;  // hundredths
    for (const NoteEvent& e : riff.events) {
      // The twelfth of a beat nearest the position: sextuplets, triplets and sixteenths all lie
      // on one, and 17, 33, 66 and their sums stray from them by less than half a twelfth.
      const int snapped = (position * 12 + 50) / 100 * (kBeat / 12);
      const int onMutes = e.note == kChug || isBassChug(e.note) ? 1 : e.note == kMuted ? 3 : 0;
      const int onGuitar = isNote(e.note) || isBend(e.note) || isHarmonic(e.note) ? 1
                           : isPowerChord(e.note)                                 ? 2
                                                                                  : 0;
      if (onMutes != 0) expected[{2, snapped}] += onMutes;
      if (onGuitar != 0) expected[{1, snapped}] += onGuitar;
      if (isBend(e.note)) bendStarts.push_back(snapped);
      position += e.sleep;
    }
    ASSERT_EQ(position, kRiffLength);

    std::map<std::pair<int, int>, int> got;
    std::map<std::pair<int, int>, int> lastEnd;  // (channel, key) -> end of its last note
    const std::vector<Note> notes = notesOf(file);
    for (const auto& [track, channel, start, end, key, velocity] : notes) {
      ++got[{track, start}];
      EXPECT_EQ(channel, track - 1);
      EXPECT_LE(0, start);
      EXPECT_LT(start, end);
      EXPECT_LE(end, kRiffTicks);
      EXPECT_TRUE(velocity >= 1 && velocity <= 127) << velocity;
      if (start % (4 * kBeat) == 0 && velocity != 40) {
        EXPECT_EQ(velocity, 112) << "on the bar line at " << start;
      }
      const auto [it, first] = lastEnd.try_emplace({channel, key}, end);
      if (!first) {
        EXPECT_LE(it->second, start) << "key " << key << " on channel " << channel << " overlaps at "
                                     << start;
        it->second = end;
      }
    }
    EXPECT_EQ(got, expected);

    // The bend is at centre whenever a guitar note starts, but for the bent notes themselves, it
    // never goes past a quarter tone, and it ends at centre.
    const std::vector<Bend> bends = bendsOf(file);
    EXPECT_EQ(bends.size(), bendStarts.size() * (8 + 2));
    bendsSeen += static_cast<int>(bendStarts.size());
    for (const auto& [track, channel, tick, bend] : bends) {
      EXPECT_EQ(track, 1);
      EXPECT_EQ(channel, 0);
      EXPECT_TRUE(bend >= 0 && bend <= 2048) << bend;
    }
    if (!bends.empty()) {
      EXPECT_EQ(std::get<3>(bends.back()), 0);
    }
    for (const auto& [track, channel, start, end, key, velocity] : notes) {
      if (track != 1 || std::count(bendStarts.begin(), bendStarts.end(), start) != 0) continue;
      int wheel = 0;
      for (const auto& [bt, bc, tick, bend] : bends) {
        if (tick <= start) wheel = bend;
      }
      EXPECT_EQ(wheel, 0) << "the note at " << start << " starts bent";
    }
  }
  // The riffs exercised what is checked.
  EXPECT_GT(bendsSeen, 0);
  EXPECT_GT(tempo180, 0);
  EXPECT_LT(tempo180, kRiffs);
}

// The chunk structure, without a reader: the header and three track chunks whose lengths cover
// the file, each closed by an end of track.
TEST(FullMidiBytes, ChunksCoverTheFile) {
  for (const Riff& riff :
       {padded({}), padded({{kChug, kSixteenth}, {kMuted, kSixteenth}, {264, kEighth}}, 180)}) {
    const Bytes file = fullMidiBytes(riff);
    ASSERT_GE(file.size(), 14u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 14),
              (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, kBeat >> 8, kBeat & 0xFF}));
    std::size_t at = 14;
    int tracks = 0;
    while (at + 8 <= file.size()) {
      ASSERT_EQ(Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at) + 4),
                (Bytes{'M', 'T', 'r', 'k'}));
      const std::size_t length = std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
                                 std::size_t{file[at + 6]} << 8 | file[at + 7];
      at += 8 + length;
      ASSERT_LE(at, file.size());
      EXPECT_EQ(Bytes(file.begin() + static_cast<long>(at) - 3, file.begin() + static_cast<long>(at)),
                (Bytes{0xFF, 0x2F, 0x00}));
      ++tracks;
    }
    EXPECT_EQ(at, file.size());
    EXPECT_EQ(tracks, 3);
  }
}

// One event of a track chunk as a DAW meets it: its tick and what it is.
struct ChunkEvent {
  int tick;
  enum Kind { kMeta, kSetup, kNoteOff, kNoteOn, kOther } kind;
};

// The events of every track chunk of a file, in file order. Running status is followed, though
// the writer never uses it.
std::vector<std::vector<ChunkEvent>> chunkEvents(const Bytes& file) {
  std::vector<std::vector<ChunkEvent>> tracks;
  std::size_t at = 14;
  while (at + 8 <= file.size()) {
    const std::size_t length = std::size_t{file[at + 4]} << 24 | std::size_t{file[at + 5]} << 16 |
                               std::size_t{file[at + 6]} << 8 | file[at + 7];
    const std::size_t end = std::min(at + 8 + length, file.size());
    std::vector<ChunkEvent>& events = tracks.emplace_back();
    int tick = 0;
    std::uint8_t status = 0;
    for (std::size_t i = at + 8; i < end;) {
      int delta = 0;
      while (i < end && (file[i] & 0x80) != 0) delta = delta << 7 | (file[i++] & 0x7F);
      if (i < end) delta = delta << 7 | file[i++];
      tick += delta;
      if (i >= end) break;
      if (file[i] == 0xFF) {  // meta: type, length, data
        std::size_t size = 0;
        i += 2;
        while (i < end && (file[i] & 0x80) != 0) size = size << 7 | (file[i++] & 0x7F);
        if (i < end) size = size << 7 | file[i++];
        i += size;
        events.push_back({tick, ChunkEvent::kMeta});
        continue;
      }
      if ((file[i] & 0x80) != 0) status = file[i++];
      const int kind = status >> 4;
      const std::size_t data = kind == 0xC || kind == 0xD ? 1 : 2;
      const bool off = kind == 0x8 || (kind == 0x9 && i + 1 < end && file[i + 1] == 0);
      events.push_back({tick, off                          ? ChunkEvent::kNoteOff
                              : kind == 0x9                ? ChunkEvent::kNoteOn
                              : kind == 0xB || kind == 0xC ? ChunkEvent::kSetup
                                                           : ChunkEvent::kOther});
      i += data;
    }
    at = end;
  }
  return tracks;
}

// At one tick a DAW plays events in file order, so the writer must put, at the start, each
// track's name, programs and controllers before its first note (a chug ahead of them sounds as
// a piano), and at every tick the notes that end before the notes that start (else a repeated
// key is cut as it begins).
TEST(FullMidiBytes, AtOneTickNamesAndProgramsComeFirstAndNoteOffsBeforeNoteOns) {
  std::vector<Riff> riffs = {padded({{kChug, kSixteenth}, {kChug, kSixteenth}, {264, kEighth}}),
                             padded({{264, kSixteenth}, {264, kSixteenth}, {kMuted, kEighth}}, 180)};
  Random sliders(21);
  Random rng(22);
  Generator generator(rng);
  for (int i = 0; i < 200; ++i) riffs.push_back(generator.createNotes(anySliders(sliders), 1 + i % 30));
  int noteOnsAtStart = 0, ticksWithBoth = 0;
  for (std::size_t r = 0; r < riffs.size(); ++r) {
    SCOPED_TRACE("riff " + std::to_string(r));
    for (const std::vector<ChunkEvent>& track : chunkEvents(fullMidiBytes(riffs[r]))) {
      bool noteStarted = false, offSeen = false;
      int tick = -1;
      for (const ChunkEvent& e : track) {
        if (e.tick != tick) {
          if (noteStarted && offSeen) ++ticksWithBoth;
          tick = e.tick;
          noteStarted = offSeen = false;
        }
        if (e.kind == ChunkEvent::kNoteOn) {
          noteStarted = true;
          if (e.tick == 0) ++noteOnsAtStart;
        }
        offSeen = offSeen || e.kind == ChunkEvent::kNoteOff;
        if (e.tick == 0 && (e.kind == ChunkEvent::kMeta || e.kind == ChunkEvent::kSetup)) {
          EXPECT_FALSE(noteStarted) << "a name, program or controller after a note at the start";
        }
        if (e.kind == ChunkEvent::kNoteOff) {
          EXPECT_FALSE(noteStarted) << "a note off after a note on at tick " << e.tick;
        }
      }
    }
  }
  // The rules were put to the test: notes at the very start, and ticks where notes end and begin.
  EXPECT_GT(noteOnsAtStart, 0);
  EXPECT_GT(ticksWithBoth, 0);
}

class FullMidiFiles : public test::TempFolderTest {};

TEST_F(FullMidiFiles, WrittenFileHoldsTheBytesAndAFailedWriteLeavesNothing) {
  const Riff riff = padded({{kChug, kSixteenth}, {kMuted, kSixteenth}, {267, kEighth}}, 180);
  const Riff before = riff;
  ASSERT_TRUE(writeFullMidi(padded({{64, kQuarter}}), dir / "riff.mid"));  // replaced by the next write
  ASSERT_TRUE(writeFullMidi(riff, dir / "riff.mid"));
  const auto text = readWholeFile(dir / "riff.mid");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(Bytes(text->begin(), text->end()), fullMidiBytes(riff));
  EXPECT_EQ(riff, before);
  EXPECT_FALSE(writeFullMidi(riff, dir / "missing" / "riff.mid"));
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace riff
