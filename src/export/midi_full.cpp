#include "export/midi_full.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "base/files.h"
#include "generator/riff_shape.h"

namespace riff {
namespace {

constexpr int kTicksPerBeat = kFullMidiTicksPerBeat;
constexpr int kTicksPerBar = kBeatsPerBar * kTicksPerBeat;
constexpr int kRiffTicks = kBeats * kTicksPerBeat;
// Every riff position is a whole number of twelfths of a beat: sixteenths, sextuplets and both
// triplets.
constexpr int kTwelfth = kTicksPerBeat / 12;
static_assert(kTicksPerBeat % 12 == 0);

constexpr std::uint8_t kGuitarChannel = 0;
constexpr std::uint8_t kMuteChannel = 1;
constexpr std::uint8_t kDistortionGuitar = 30;
constexpr std::uint8_t kMutedGuitar = 28;

constexpr int kDownbeatVelocity = 112;
constexpr int kDownstrokeVelocity = 96;
constexpr int kUpstrokeVelocity = 80;
constexpr int kMutedVelocity = 40;
constexpr int kMutedLength = kTicksPerBeat / 8;  // a thirty-second: a dead, percussive hit

constexpr int kBendCentre = 8192;
constexpr int kQuarterToneBend = 2048;  // with a range of 2 semitones, 4096 is one
constexpr int kBendSteps = 8;
constexpr int kBendRangeSemitones = 2;

// At one tick, events go in this order: a track's opening events, then note offs, then pitch
// bends (back to centre after a note, or its start), then note ons.
enum Rank { kOpening, kNoteOff, kPitchBend, kNoteOn };

struct TrackEvent {
  int tick;
  Rank rank;
  std::vector<std::uint8_t> bytes;  // status byte and data, or FF type length data
};

void putNumber(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A variable-length quantity: seven bits a byte, most significant first, the high bit set on
// all but the last.
void putVariable(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::array<std::uint8_t, 5> groups{};
  int n = 0;
  do {
    groups[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(0x80 | groups[static_cast<std::size_t>(--n)]));
  out.push_back(groups[0]);
}

std::uint8_t dataByte(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 127)); }

class Track {
 public:
  void meta(std::uint8_t type, std::string_view text) {
    std::vector<std::uint8_t> bytes = {0xFF, type};
    putVariable(bytes, static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    events_.push_back({0, kOpening, std::move(bytes)});
  }
  void opening(std::vector<std::uint8_t> bytes) { events_.push_back({0, kOpening, std::move(bytes)}); }
  void control(std::uint8_t channel, int controller, int value) {
    opening({static_cast<std::uint8_t>(0xB0 | channel), dataByte(controller), dataByte(value)});
  }

  void note(std::uint8_t channel, int start, int end, int key, int velocity) {
    assert(start < end && key >= 0 && key <= 127);
    events_.push_back({start,
                       kNoteOn,
                       {static_cast<std::uint8_t>(0x90 | channel), dataByte(key),
                        static_cast<std::uint8_t>(std::clamp(velocity, 1, 127))}});
    events_.push_back({end, kNoteOff, {static_cast<std::uint8_t>(0x80 | channel), dataByte(key), 64}});
  }
  // `bend` from -8192 to 8191 around the centre.
  void pitchBend(std::uint8_t channel, int tick, int bend) {
    const int value = std::clamp(kBendCentre + bend, 0, 16383);
    events_.push_back({tick,
                       kPitchBend,
                       {static_cast<std::uint8_t>(0xE0 | channel), static_cast<std::uint8_t>(value & 0x7F),
                        static_cast<std::uint8_t>(value >> 7)}});
  }

  // The chunk: events in time order (stable, so events of one tick and rank keep the order
  // they were added in), then the end of track at `endTick`.
  void appendChunk(std::vector<std::uint8_t>& out, int endTick) {
    std::stable_sort(events_.begin(), events_.end(), [](const TrackEvent& a, const TrackEvent& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
    });
    std::vector<std::uint8_t> body;
    int now = 0;
    for (const TrackEvent& e : events_) {
      putVariable(body, static_cast<std::uint32_t>(e.tick - now));
      body.insert(body.end(), e.bytes.begin(), e.bytes.end());
      now = e.tick;
    }
    putVariable(body, static_cast<std::uint32_t>(std::max(endTick - now, 0)));
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    putNumber(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }

 private:
  std::vector<TrackEvent> events_;
};

int microsecondsPerBeat(int tempo) {
  if (tempo < 20 || tempo > 1000) tempo = 120;
  return (60'000'000 + tempo / 2) / tempo;
}

// The tick an event starts on, `offset` hundredths into its beat group: the nearest twelfth of
// a beat, so 17 and 15 are each a sixth, 33 and 34 a third, 66 and 68 two thirds.
int ticksInto(int offset) { return (6 * offset + 25) / 50 * kTwelfth; }

// The spacing of the picking strokes in a group: sixteenths when every event starts on one,
// sextuplets when every event starts on a sixth, none otherwise (eighth-note triplets mixed with
// sixteenths, say), in which case every stroke is a downstroke.
int strokeStep(std::span<const int> offsets) {
  for (int step : {kTicksPerBeat / 4, kTicksPerBeat / 6}) {
    if (std::all_of(offsets.begin(), offsets.end(), [step](int t) { return t % step == 0; })) return step;
  }
  return 0;
}

int strokeVelocity(int tick, int offset, int step) {
  if (tick % kTicksPerBar == 0) return kDownbeatVelocity;
  if (step != 0 && offset / step % 2 == 1) return kUpstrokeVelocity;
  return kDownstrokeVelocity;
}

struct Tracks {
  Track guitar;
  Track mutes;
  int down = 0;  // semitones every key moves down: the tuning's distance
};

// One event of the riff, from `start` to `end` (the next event's start), every key `tracks.down`
// semitones under E standard's. `legato` lets the note sound to the end, for a note slurred into
// the next.
void writeEvent(Tracks& tracks, Code code, int start, int end, int velocity, bool legato) {
  const int release = legato ? end : end - kFullMidiReleaseGap;
  if (code == kMuted) {
    for (int string : kMutedStrings) {
      tracks.mutes.note(kMuteChannel, start, std::min(start + kMutedLength, release),
                        soundingKey(openString(string)) - tracks.down, kMutedVelocity);
    }
  } else if (code == kChug || isBassChug(code)) {
    tracks.mutes.note(kMuteChannel, start, release, soundingKey(pitchOf(code)) - tracks.down, velocity);
  } else if (isNote(code)) {
    tracks.guitar.note(kGuitarChannel, start, release, soundingKey(code) - tracks.down, velocity);
  } else if (isPowerChord(code)) {
    const int root = soundingKey(pitchOf(code)) - tracks.down;
    tracks.guitar.note(kGuitarChannel, start, release, root, velocity);
    tracks.guitar.note(kGuitarChannel, start, release, root + kFifth, velocity);
  } else if (isBend(code)) {
    tracks.guitar.note(kGuitarChannel, start, release, soundingKey(pitchOf(code)) - tracks.down, velocity);
    // Up a quarter tone over the first half of the note, held, and back to centre as it ends.
    const int rise = (release - start) / 2;
    for (int k = 0; k <= kBendSteps; ++k) {
      tracks.guitar.pitchBend(kGuitarChannel, start + rise * k / kBendSteps,
                              kQuarterToneBend * k / kBendSteps);
    }
    tracks.guitar.pitchBend(kGuitarChannel, release, 0);
  } else if (const NaturalHarmonic* h = harmonicOf(code)) {
    tracks.guitar.note(kGuitarChannel, start, release, soundingKey(*h) - tracks.down, velocity);
  }
  // A rest, or a code no riff holds: silence.
}

void writeGroup(Tracks& tracks, std::span<const NoteEvent> events, int groupStart, int groupEnd) {
  std::vector<int> offsets;
  int hundredths = 0;
  for (const NoteEvent& e : events) {
    offsets.push_back(ticksInto(hundredths));
    hundredths += e.sleep;
  }
  const int step = strokeStep(offsets);
  const bool hammer = isHammerFigure(events);
  for (std::size_t i = 0; i < events.size(); ++i) {
    const int start = groupStart + offsets[i];
    const int end = i + 1 < events.size() ? groupStart + offsets[i + 1] : groupEnd;
    const int picked = strokeVelocity(start, offsets[i], step);
    if (hammer) {
      // Picked, hammered on and pulled off: one stroke, the slurred notes softer than it and
      // joined.
      const int stroke = strokeVelocity(groupStart, 0, step);
      const int velocity = i == 0 ? stroke : i == 1 ? stroke * 3 / 4 : stroke * 2 / 3;
      writeEvent(tracks, events[i].note, start, end, velocity, i < 2);
    } else {
      writeEvent(tracks, events[i].note, start, end, picked, false);
    }
  }
}

}  // namespace

std::vector<std::uint8_t> fullMidiBytes(const Riff& riff, const Tuning& tuning) {
  Track conductor;
  conductor.meta(0x03, "riffgen riff");
  conductor.opening({0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4, a click a beat, 8 32nds a beat
  std::vector<std::uint8_t> tempo = {0xFF, 0x51, 0x03};
  putNumber(tempo, static_cast<std::uint32_t>(microsecondsPerBeat(riff.tempo)), 3);
  conductor.opening(std::move(tempo));

  Tracks tracks;
  tracks.down = tuning.distance();
  tracks.guitar.meta(0x03, "Guitar");
  tracks.guitar.opening({static_cast<std::uint8_t>(0xC0 | kGuitarChannel), kDistortionGuitar});
  // Pitch-bend range (RPN 0, 0) to 2 semitones and 0 cents, then the null RPN so that later data
  // entry changes nothing.
  for (auto [controller, value] : std::initializer_list<std::pair<int, int>>{
           {101, 0}, {100, 0}, {6, kBendRangeSemitones}, {38, 0}, {101, 127}, {100, 127}}) {
    tracks.guitar.control(kGuitarChannel, controller, value);
  }
  tracks.mutes.meta(0x03, "Palm mutes");
  tracks.mutes.opening({static_cast<std::uint8_t>(0xC0 | kMuteChannel), kMutedGuitar});

  const RiffBeats beats = riffBeats(riff.events);
  for (const BeatGroup& group : beats.all()) {
    const int start = (group.beat - 1) * kTicksPerBeat;
    writeGroup(tracks, group.of(riff.events), start, start + group.beats * kTicksPerBeat);
  }

  std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3};  // format 1, 3 tracks
  putNumber(out, kTicksPerBeat, 2);
  conductor.appendChunk(out, kRiffTicks);
  tracks.guitar.appendChunk(out, kRiffTicks);
  tracks.mutes.appendChunk(out, kRiffTicks);
  return out;
}

bool writeFullMidi(const Riff& riff, const std::filesystem::path& path, const Tuning& tuning) {
  const std::vector<std::uint8_t> bytes = fullMidiBytes(riff, tuning);
  return writeWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))
      .ok();
}

}  // namespace riff
