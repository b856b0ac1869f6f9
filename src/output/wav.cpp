/*
 * Turns a riff into audio by naming a recording for each stretch of it and joining their PCM bytes
 * behind a header. segmentPlan cuts the events into beats and planBeat names the recordings of a
 * beat; renderWav then fetches them by name from the SegmentSource. Whether the beat before took a
 * bar position is carried from beat to beat, so beats must be planned in order.
 */
#include "output/wav.h"

#include <cstdlib>

#include "base/files.h"
#include "instrument/segment.h"

namespace riff {

namespace {

bool isRestOrMuted(Code c) { return c == kRest || c == kMuted; }

// Two half-beat segments instead of the beat: wide intervals between two notes, and a bass
// chug under or over a note in the harmony-bass texture.
bool splitsInHalves(const std::vector<NoteEvent>& group) {
  if (group.size() < 2) return false;
  const Code a = group[0].note, b = group[1].note;
  // Only codes below kBend that are neither rest, muted nor chug can be wide: two of them five
  // apart split the beat, four apart do not.
  const bool wide = !isRestOrMuted(a) && !isRestOrMuted(b) && a != kChug && b != kChug && a < kBend &&
                    b < kBend && std::abs(a - b) > 4;
  if (wide) return true;
  // A rest or muted note among the first four events keeps the beat in one recording.
  for (std::size_t i = 0; i < group.size() && i < 4; ++i) {
    if (isRestOrMuted(group[i].note)) return false;
  }
  return (a < kBend || a >= kPowerChord) && (a > kBassChug || b > kBassChug);
}

// Beats whose recording depends on where in the bar they fall: chug beats and the rest-chug
// off-beat figure.
bool takesPosition(const std::vector<NoteEvent>& group) {
  if (group.size() < 2) return false;
  const NoteEvent& a = group[0];
  const NoteEvent& b = group[1];
  if (a.note == kChug && b.note == kChug) return true;
  return a.note == kRest && b.note == kChug && a.sleep == kEighth && b.sleep == kEighth;
}

std::vector<SegmentEvent> asSegment(std::span<const NoteEvent> events) {
  std::vector<SegmentEvent> out;
  out.reserve(events.size());
  for (const NoteEvent& e : events) out.push_back({e.note, e.sleep});
  return out;
}

}  // namespace

// Appends one or two uses to `out` and updates previousTookPosition for the next call. A lone chug
// takes a position only when the beat before it did, and then passes that on: after a beat of
// sixteenth chugs at 180, a full-beat chug on beat 4 is named "180_52_100_4", while after a split
// beat it is "180_52_100".
void planBeat(std::span<const NoteEvent> groupSpan, int position, int tempo, bool& previousTookPosition,
              std::vector<SegmentUse>& out) {
  const std::vector<NoteEvent> group(groupSpan.begin(), groupSpan.end());
  const std::string t = std::to_string(tempo);
  if (splitsInHalves(group)) {
    out.push_back({t + segmentBody({{group[0].note, kEighth}}), kEighth});
    out.push_back({t + segmentBody({{group[1].note, kEighth}}), kEighth});
    previousTookPosition = false;
    return;
  }
  const bool single52 = group.size() == 1 && group[0].note == kChug;
  const bool withPosition = takesPosition(group) || (single52 && previousTookPosition);
  int length = 0;
  for (const NoteEvent& e : group) length += e.sleep;
  out.push_back({t + segmentBody(asSegment(group), withPosition ? position : 0), length});
  previousTookPosition = withPosition;
}

std::vector<SegmentUse> segmentPlan(const Riff& riff) {
  const std::string tempo = std::to_string(riff.tempo);
  bool triplet = false;
  for (const NoteEvent& e : riff.events) triplet = triplet || e.sleep == kTripletShort;

  // Beat groups: events up to each beat boundary; with the triplet, beat 15 takes the three
  // triplet events and beat 16 stays empty.
  std::array<std::vector<NoteEvent>, kBeats> groups;
  int total = 0;
  int beat = 0;
  for (const NoteEvent& e : riff.events) {
    if (beat >= kBeats) break;
    groups[beat].push_back(e);
    total += e.sleep;
    const bool inTripletBeat = triplet && beat == kBeats - 2;
    // The total runs from the start of the riff, so beat 0 closes at one beat length, beat 1 at
    // two, and so on. The triplet beat closes only at the end of the riff, and setting beat to
    // kBeats then ends the collecting.
    if (inTripletBeat ? total >= kRiffLength : total >= (beat + 1) * kBeatLength) {
      beat = inTripletBeat ? kBeats : beat + 1;
    }
  }

  std::vector<SegmentUse> plan;
  const int lastBeat = triplet ? kBeats - 1 : kBeats;
  bool previousTookPosition = false;
  for (int b = 0; b < lastBeat; ++b) {
    const std::vector<NoteEvent>& group = groups[b];
    if (group.empty()) continue;
    const bool tripletBeat = triplet && b == kBeats - 2;
    if (tripletBeat) {
      // The triplet's first event is a recording of its own. This is the last beat the loop
      // visits, so the other two events, added as one recording after the loop, follow it
      // directly.
      plan.push_back({tempo + segmentBody(asSegment({group.data(), 1})), group[0].sleep});
      previousTookPosition = false;
      continue;
    }
    planBeat(group, b % kBeatsPerBar + 1, riff.tempo, previousTookPosition, plan);
  }
  if (triplet) {
    const std::vector<NoteEvent>& group = groups[kBeats - 2];
    // With fewer than three events the span over the second and third would reach past the group.
    if (group.size() >= 3) {
      plan.push_back(
          {tempo + segmentBody(asSegment({group.data() + 1, 2})), group[1].sleep + group[2].sleep});
    }
  }
  return plan;
}

std::string genericHeader() {
  std::string h;
  const auto u32 = [&h](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const auto u16 = [&h](std::uint16_t v) {
    h += static_cast<char>(v & 0xFF);
    h += static_cast<char>(v >> 8);
  };
  h += "RIFF";
  // 36 is what the header holds after this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8
  // that open the data chunk.
  u32(36 + kHeaderDataSize);
  h += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kSampleRate);
  u32(kSampleRate * 2);  // bytes per second
  u16(2);                // bytes per frame
  u16(16);               // bits per sample
  h += "data";
  u32(kHeaderDataSize);
  return h;
}

std::string renderWav(const Riff& riff, std::string_view header, SegmentSource& segments) {
  std::string data;
  data.reserve(static_cast<std::size_t>(samplesFor(riff.tempo, kRiffLength)) * 2);
  for (const SegmentUse& use : segmentPlan(riff)) data += segments.segment(use.name);
  std::string out;
  out.reserve(header.size() + 2 * data.size());
  out.append(header);
  // The same audio goes in twice, so the riff sounds two times in a row; the reserve above counts
  // on it.
  out.append(data);
  out.append(data);
  return out;
}

bool createWav(const Riff& riff, std::string_view header, SegmentSource& segments,
               const std::filesystem::path& path) {
  return writeWholeFile(path, renderWav(riff, header, segments), Durability::scratch);
}

}  // namespace riff
