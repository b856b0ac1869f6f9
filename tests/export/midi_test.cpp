/*
 * Pins down the exact bytes that midiBytes produces for a riff and checks that writeMidi puts
 * those same bytes on disk. The byte tests rely on a fixed layout: a 14-byte header chunk, 8 bytes
 * of track tag and length, 18 bytes of meter, tempo and program, then the note events and a 4-byte
 * end of track. The helpers cut a file at those offsets, so a change to what precedes the notes
 * shifts nearly every expectation here. The file tests write into a temporary folder and also
 * count what is left in it.
 */
#include "export/midi.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/files.h"

#include "support/temp_folder.h"

namespace riff {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 14 + 8 + 8 + 7 + 3 = 40. Another event ahead of the notes would move this, the 18 used in the
// track lengths and the tempo slice at byte 30.
constexpr std::size_t kEventsAt = 40;  // header chunk, track tag and length, meter, tempo, program

Riff repeated(NoteEvent e, int count, int tempo = 120) {
  return Riff{std::vector<NoteEvent>(static_cast<std::size_t>(count), e), tempo};
}

// The note events alone: everything between the program change and the end of track.
Bytes eventBytes(const Bytes& file) { return Bytes(file.begin() + kEventsAt, file.end() - 4); }

// The length is big-endian in bytes 18 to 21. Each byte is widened before its shift, since a
// promoted int could not hold a high byte of 0x80 or more shifted by 24.
std::uint32_t trackLength(const Bytes& file) {
  return std::uint32_t{file[18]} << 24 | std::uint32_t{file[19]} << 16 | std::uint32_t{file[20]} << 8 |
         file[21];
}

// The whole file is spelled out so that one test depends on no helper. A beat is 0x80 = 128 ticks,
// so 50 hundredths become 64 ticks (0x40), while 100 become 128, which needs two bytes, 0x81 0x00.
// Code 64 is written as key 52 (0x34), twelve lower. The length is 18 + 8 + 9 + 4 = 39.
TEST(MidiBytes, TinyRiffIsTheWholeFile) {
  const Riff riff{{{64, 50}, {kRest, 100}}, 120};
  const Bytes expected = {0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00,
                          0x01, 0x00, 0x01, 0x00, 0x80,                          // MThd
                          0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x27,        // MTrk, 39
                          0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,        // 4/4
                          0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,              // 120 bpm
                          0x00, 0xC0, 0x1E,                                      // program 30
                          0x00, 0x90, 0x34, 0x64, 0x40, 0x90, 0x34, 0x00,        // 64, eighth
                          0x00, 0x90, 0x3C, 0x00, 0x81, 0x00, 0x90, 0x3C, 0x00,  // rest, quarter
                          0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(midiBytes(riff), expected);
}

TEST(MidiBytes, ThirtyTwoEighthsMakeATrackOf278Bytes) {
  const Bytes file = midiBytes(repeated({kChug, kEighth}, 32));
  // 40 + 32 * 8 + 4 = 300, and without the first 22 bytes 278, or 0x0116. This has to stop the
  // test on failure, because the slices below index by that size.
  ASSERT_EQ(file.size(), 300u);
  EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 22), (Bytes{0x00, 0x00, 0x01, 0x16}));
  const Bytes chug = {0x00, 0x90, 0x28, 0x64, 0x40, 0x90, 0x28, 0x00};
  // The bound leaves out the 4-byte end of track: i stops at 296, just after the last chug.
  for (std::size_t i = kEventsAt; i + 4 < file.size(); i += chug.size()) {
    ASSERT_EQ(Bytes(file.begin() + i, file.begin() + i + chug.size()), chug) << "at " << i;
  }
  EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0x00, 0xFF, 0x2F, 0x00}));
}

// Each row is a riff of one event, so its bytes are all that lies between the program change and
// the end of track. A figure's hundred is dropped before the 12 is taken off: 355 gives 55 - 12 =
// 43 (0x2B). Exact hundreds keep theirs, so 100 gives 88 (0x58) and 200 gives 188, clamped to 127.
TEST(MidiBytes, EachEventEncodesItsKeyVelocityAndTicks) {
  struct Case {
    Code note;
    Hundredths sleep;
    Bytes bytes;
  };
  // The uneven lengths make groups come out whole: five sextuplet notes of 21 ticks and a last one
  // of 23 make 128, and 85 + 85 + 86 make 256, two beats.
  const Case cases[] = {
      {kChug, kQuarter, {0x00, 0x90, 0x28, 0x64, 0x81, 0x00, 0x90, 0x28, 0x00}},
      {kRest, kSixteenth, {0x00, 0x90, 0x3C, 0x00, 0x20, 0x90, 0x3C, 0x00}},
      {kRest, kQuarter, {0x00, 0x90, 0x3C, 0x00, 0x81, 0x00, 0x90, 0x3C, 0x00}},
      {kMuted, kSixteenth, {0x00, 0x90, 0x28, 0x64, 0x20, 0x90, 0x28, 0x00}},
      {164, kEighth, {0x00, 0x90, 0x34, 0x64, 0x40, 0x90, 0x34, 0x00}},  // bend
      {264, kEighth, {0x00, 0x90, 0x34, 0x64, 0x40, 0x90, 0x34, 0x00}},  // power chord: the root alone
      {355, kEighth, {0x00, 0x90, 0x2B, 0x64, 0x40, 0x90, 0x2B, 0x00}},  // harmonic
      {455, kEighth, {0x00, 0x90, 0x2B, 0x64, 0x40, 0x90, 0x2B, 0x00}},  // bass chug
      {71, kSextuplet, {0x00, 0x90, 0x3B, 0x64, 0x15, 0x90, 0x3B, 0x00}},
      {71, kSextupletLast, {0x00, 0x90, 0x3B, 0x64, 0x17, 0x90, 0x3B, 0x00}},
      {71, kTripletShort, {0x00, 0x90, 0x3B, 0x64, 0x55, 0x90, 0x3B, 0x00}},
      {71, kTripletLong, {0x00, 0x90, 0x3B, 0x64, 0x56, 0x90, 0x3B, 0x00}},
      // The eighth-note triplet fills one beat (43 + 43 + 42 ticks).
      {71, kEighthTripletShort, {0x00, 0x90, 0x3B, 0x64, 0x2B, 0x90, 0x3B, 0x00}},
      {71, kEighthTripletLong, {0x00, 0x90, 0x3B, 0x64, 0x2A, 0x90, 0x3B, 0x00}},
      // Durations the tick table does not list play as a beat.
      {71, 0, {0x00, 0x90, 0x3B, 0x64, 0x81, 0x00, 0x90, 0x3B, 0x00}},
      // Working-form codes that should never reach a riff are rests.
      {kSlotNote, kEighth, {0x00, 0x90, 0x3C, 0x00, 0x40, 0x90, 0x3C, 0x00}},
      {kNoCode, kEighth, {0x00, 0x90, 0x3C, 0x00, 0x40, 0x90, 0x3C, 0x00}},
      // Keys outside 0..127 are clamped into it.
      {5, kEighth, {0x00, 0x90, 0x00, 0x64, 0x40, 0x90, 0x00, 0x00}},
      {12, kEighth, {0x00, 0x90, 0x00, 0x64, 0x40, 0x90, 0x00, 0x00}},
      {100, kEighth, {0x00, 0x90, 0x58, 0x64, 0x40, 0x90, 0x58, 0x00}},  // on an offset: not normalised
      {500, kEighth, {0x00, 0x90, 0x7F, 0x64, 0x40, 0x90, 0x7F, 0x00}},
      {200, kEighth, {0x00, 0x90, 0x7F, 0x64, 0x40, 0x90, 0x7F, 0x00}},
      {600, kEighth, {0x00, 0x90, 0x7F, 0x64, 0x40, 0x90, 0x7F, 0x00}},
  };
  for (const Case& c : cases) {
    const Bytes file = midiBytes(Riff{{{c.note, c.sleep}}});
    EXPECT_EQ(eventBytes(file), c.bytes) << c.note << " for " << c.sleep;
    // 18 bytes stand before the notes and 4 after, so an 8-byte event gives a track length of 30.
    EXPECT_EQ(trackLength(file), 18 + c.bytes.size() + 4) << c.note << " for " << c.sleep;
  }
}

// The three bytes are microseconds per quarter note: 60,000,000 / 180 = 333,333 = 0x051615. The
// tempos 0, 179 and 240 are expected to give the bytes of 120, 500,000 = 0x07A120, and not a value
// worked out from themselves.
TEST(MidiBytes, TempoBytesFollowTheRiffTempo) {
  const std::pair<int, Bytes> cases[] = {{180, {0x05, 0x16, 0x15}},
                                         {120, {0x07, 0xA1, 0x20}},
                                         {0, {0x07, 0xA1, 0x20}},
                                         {179, {0x07, 0xA1, 0x20}},
                                         {240, {0x07, 0xA1, 0x20}}};
  for (const auto& [tempo, bytes] : cases) {
    const Bytes file = midiBytes(repeated({kChug, kQuarter}, 16, tempo));
    EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 37),
              (Bytes{0x00, 0xFF, 0x51, 0x03, bytes[0], bytes[1], bytes[2]}))
        << tempo;
  }
}

// Walks the note events as a reader would: every event is note on then note off of one key,
// no key or velocity byte has its high bit set, and the ticks add up.
TEST(MidiBytes, EventsParseBackForEveryCodeAndDuration) {
  Riff riff;
  for (int code = -6; code <= 700; ++code) {
    // The -7 stands for a duration missing from the tick table, which must count as a full beat.
    for (Hundredths d : {kQuarter, kSextuplet, kTripletLong, Hundredths{-7}}) {
      riff.events.push_back({static_cast<Code>(code), d});
    }
  }
  const Bytes file = midiBytes(riff);
  ASSERT_EQ(trackLength(file), file.size() - 22);
  std::size_t at = kEventsAt;
  long ticks = 0;
  for (const NoteEvent& e : riff.events) {
    // Eight bytes is the shortest event, one with a single-byte delta, so this keeps the reads
    // below inside the note area.
    ASSERT_LE(at + 8, file.size() - 4);
    const std::uint8_t key = file[at + 2];
    const std::uint8_t velocity = file[at + 3];
    ASSERT_EQ(file[at], 0x00) << e.note;
    ASSERT_EQ(file[at + 1], 0x90) << e.note;
    ASSERT_LT(key, 0x80) << e.note;
    // Negative codes are silent, apart from kMuted, which sounds at full velocity like the codes
    // from 0 up.
    ASSERT_EQ(velocity, e.note < 0 && e.note != kMuted ? 0x00 : 0x64) << e.note;
    at += 4;
    // A variable-length number carries seven bits a byte, with the high bit set on all but the
    // last: 0x81 0x00 reads as 1 << 7 | 0 = 128.
    long delta = 0;
    while (file[at] & 0x80) delta = delta << 7 | (file[at++] & 0x7F);
    delta = delta << 7 | file[at++];
    ticks += delta;
    ASSERT_EQ(Bytes(file.begin() + at, file.begin() + at + 3), (Bytes{0x90, key, 0x00})) << e.note;
    at += 3;
  }
  EXPECT_EQ(at, file.size() - 4);
  // Four events were pushed per code, so size / 4 is the number of codes, 707, each adding 363
  // ticks.
  EXPECT_EQ(ticks, static_cast<long>(riff.events.size() / 4) * (128 + 21 + 86 + 128));
}

TEST(MidiBytes, SextupletsAndTripletsFillTheirBeatsExactly) {
  Riff riff;
  for (int beat = 0; beat < 8; ++beat) {  // eight beats of sextuplets
    for (int i = 0; i < 5; ++i) riff.events.push_back({kChug, kSextuplet});
    riff.events.push_back({kChug, kSextupletLast});
  }
  for (int pair = 0; pair < 4; ++pair) {  // eight beats of quarter-note triplets
    riff.events.push_back({64, kTripletShort});
    riff.events.push_back({64, kTripletShort});
    riff.events.push_back({64, kTripletLong});
  }
  const Bytes events = eventBytes(midiBytes(riff));
  // All these durations stay under 128 ticks, so each event takes 8 bytes and its delta is the
  // single byte at offset 4. The sum below depends on that.
  ASSERT_EQ(events.size(), riff.events.size() * 8);
  int ticks = 0;
  for (std::size_t i = 0; i < events.size(); i += 8) ticks += events[i + 4];
  // Eight sextuplet beats of 128 and four triplet pairs of 256 make 1024 + 1024.
  EXPECT_EQ(ticks, 2048);
  EXPECT_EQ(events[4], 0x15);
  EXPECT_EQ(events[5 * 8 + 4], 0x17);
  // Events 0 to 47 are the sextuplets, so 48 is the first triplet note and 50 the long one that
  // closes its group.
  EXPECT_EQ(events[48 * 8 + 4], 0x55);
  EXPECT_EQ(events[50 * 8 + 4], 0x56);
}

TEST(MidiBytes, LongTracksCarryTheirLengthInAllFourBytes) {
  struct Case {
    NoteEvent event;
    int count;
    std::uint32_t length;
  };
  // The counts are chosen to reach ever higher length bytes. The last needs over two million
  // events, since the top byte stays zero until the length passes 16,777,215.
  const Case cases[] = {
      {{kChug, kEighth}, 40, 18 + 40 * 8 + 4},                // 342: 00 00 01 56
      {{kChug, kQuarter}, 500, 18 + 500 * 9 + 4},             // 4522: 00 00 11 AA
      {{kRest, kQuarter}, 8000, 18 + 8000 * 9 + 4},           // 72022: 00 01 19 56
      {{kChug, kEighth}, 2'100'000, 18 + 2'100'000 * 8 + 4},  // 16800022: 01 00 59 16
  };
  for (const Case& c : cases) {
    const Bytes file = midiBytes(repeated(c.event, c.count));
    ASSERT_EQ(file.size(), 22u + c.length) << c.count;
    EXPECT_EQ(Bytes(file.begin() + 18, file.begin() + 22),
              (Bytes{static_cast<std::uint8_t>(c.length >> 24), static_cast<std::uint8_t>(c.length >> 16),
                     static_cast<std::uint8_t>(c.length >> 8), static_cast<std::uint8_t>(c.length)}))
        << c.count;
  }
}

class MidiFiles : public test::TempFolderTest {};

TEST_F(MidiFiles, WrittenFileHoldsMidiBytesAndLeavesTheRiffAlone) {
  const Riff riff{{{kChug, kSixteenth}, {kMuted, kSixteenth}, {267, kEighth}, {kRest, kQuarter}}, 180, 2, 4};
  const Riff before = riff;
  const std::filesystem::path path = dir / "riff.mid";
  ASSERT_TRUE(writeMidi(repeated({64, kQuarter}, 3), path));  // replaced by the next write
  ASSERT_TRUE(writeMidi(riff, path));
  const auto text = readWholeFile(path);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(Bytes(text->begin(), text->end()), midiBytes(riff));
  EXPECT_EQ(riff, before);
  // Two writes to one path must leave one entry, so nothing written aside may remain next to
  // riff.mid.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(MidiFiles, UnwritablePathGivesFalseAndLeavesNoFile) {
  const Riff riff = repeated({kChug, kEighth}, 32);
  // A missing parent folder is a failure, and writeMidi must not create it.
  EXPECT_FALSE(writeMidi(riff, dir / "missing" / "riff.mid"));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
  // A folder in the way: the rename fails after the bytes were written aside.
  std::filesystem::create_directory(dir / "riff.mid");
  EXPECT_FALSE(writeMidi(riff, dir / "riff.mid"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "riff.mid"));
  // The one entry is the blocking folder itself, so the bytes written aside must be gone after the
  // failed rename.
  EXPECT_EQ(entries(), 1u);
}

}  // namespace
}  // namespace riff
