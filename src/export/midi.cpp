#include "export/midi.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/files.h"

namespace riff {
namespace {

constexpr int kTicksPerBeat = 128;
constexpr std::uint8_t kNoteOn = 0x90;  // note on, first channel; velocity 0 ends the note
constexpr std::uint8_t kSounding = 100;
constexpr std::uint8_t kRestKey = 60;

// Header chunk, track chunk tag and length placeholder, then the track's opening events up to
// the tempo value.
constexpr std::array<std::uint8_t, 34> kHead = {
    'M',  'T',  'h',  'd',  0, 0, 0,  6, 0, 1, 0, 1, 0, kTicksPerBeat,  // format 1, one track
    'M',  'T',  'r',  'k',  0, 0, 0,  0,                                // track length, set last
    0x00, 0xFF, 0x58, 0x04, 4, 2, 24, 8,                                // 4/4
    0x00, 0xFF, 0x51, 0x03};                                            // tempo: three bytes follow
constexpr std::array<std::uint8_t, 3> kTempo180 = {0x05, 0x16, 0x15};   // 333333 us a beat
constexpr std::array<std::uint8_t, 3> kTempo120 = {0x07, 0xA1, 0x20};   // 500000 us a beat
constexpr std::array<std::uint8_t, 3> kProgram = {0x00, 0xC0, 30};      // distortion guitar
constexpr std::array<std::uint8_t, 4> kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};
constexpr std::size_t kLengthAt = 18;
constexpr std::size_t kTrackAt = 22;
constexpr std::size_t kMaxEventBytes = 9;

// Ticks for a duration in hundredths. The sextuplet (5 x 17 + 15) fills one beat exactly and
// the quarter-note triplet (66 + 66 + 68) two; so does the eighth-note triplet (33 + 33 + 34 as
// 43 + 43 + 42), which would otherwise last three beats. Anything else plays as one beat.
int ticksFor(Hundredths sleep) {
  switch (sleep) {
    case kQuarter: return 128;
    case kEighth: return 64;
    case kSixteenth: return 32;
    case kSextuplet: return 21;
    case kSextupletLast: return 23;
    case kTripletShort: return 85;
    case kTripletLong: return 86;
    case kEighthTripletShort: return 43;
    case kEighthTripletLong: return 42;
    default: return kTicksPerBeat;
  }
}

// The sounding key of a code: the articulation offset removed, then the written guitar pitch's
// sounding key, `distance` semitones lower. Codes that would leave 0..127 (below 12, exactly on an
// articulation offset, or 500 and up) are clamped into it rather than dropped, so the riff keeps its timing
// and no key byte can be mistaken for a status byte.
std::uint8_t keyFor(Code code, int distance) {
  int c = code == kMuted ? kChug : code;
  for (int offset : {kBassChug, kHarmonic, kPowerChord, kBend}) {
    if (c > offset && c < offset + 100) {
      c -= offset;
      break;
    }
  }
  return static_cast<std::uint8_t>(std::clamp(soundingKey(c) - distance, 0, 127));
}

// Ticks as a variable-length quantity, seven bits a byte with the high bit set on all but the
// last: one byte below 128, two for every other value ticksFor gives.
std::uint8_t* putTicks(std::uint8_t* p, int ticks) {
  if (ticks >= 0x80) *p++ = static_cast<std::uint8_t>(0x80 | ticks >> 7);
  *p++ = static_cast<std::uint8_t>(ticks & 0x7F);
  return p;
}

}  // namespace

std::vector<std::uint8_t> midiBytes(const Riff& riff, const Tuning& tuning) {
  std::vector<std::uint8_t> out(kHead.size() + 3 + kProgram.size() + kMaxEventBytes * riff.events.size() +
                                kEndOfTrack.size());
  std::uint8_t* p = std::copy(kHead.begin(), kHead.end(), out.data());
  if (riff.tempo == 180) {
    p = std::copy_n(kTempo180.begin(), 3, p);
  } else {
    p = std::copy_n(kTempo120.begin(), 3, p);
  }
  p = std::copy(kProgram.begin(), kProgram.end(), p);

  for (const NoteEvent& e : riff.events) {
    const bool rest = e.note < 0 && e.note != kMuted;
    const std::uint8_t key = rest ? kRestKey : keyFor(e.note, tuning.distance());
    *p++ = 0x00;
    *p++ = kNoteOn;
    *p++ = key;
    *p++ = rest ? 0 : kSounding;
    p = putTicks(p, ticksFor(e.sleep));
    *p++ = kNoteOn;  // no running status: every event carries its status byte
    *p++ = key;
    *p++ = 0x00;
  }
  p = std::copy(kEndOfTrack.begin(), kEndOfTrack.end(), p);
  out.resize(static_cast<std::size_t>(p - out.data()));

  // At most 9 bytes an event, the length field would overflow only past 477 million events:
  // far beyond any riff (the generator makes at most a few hundred).
  const auto length = static_cast<std::uint32_t>(out.size() - kTrackAt);
  for (std::size_t i = 0; i < 4; ++i) {
    out[kLengthAt + i] = static_cast<std::uint8_t>(length >> (8 * (3 - i)));
  }
  return out;
}

bool writeMidi(const Riff& riff, const std::filesystem::path& path, const Tuning& tuning) {
  const std::vector<std::uint8_t> bytes = midiBytes(riff, tuning);
  return writeWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
      .ok();
}

}  // namespace riff
