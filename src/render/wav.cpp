#include "render/wav.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "base/files.h"
#include "generator/riff_shape.h"
#include "instrument/segment.h"
#include "render/tempo.h"

namespace riff {

namespace {

bool isRestOrMuted(Code c) { return c == kRest || c == kMuted; }

// Two half-beat segments instead of the beat: wide intervals between two notes, and a bass
// chug under or over a note in the harmony-bass texture.
bool splitsInHalves(std::span<const NoteEvent> group) {
  if (group.size() < 2) return false;
  const Code a = group[0].note, b = group[1].note;
  if (isNote(a) && isNote(b) && std::abs(a - b) > 4) return true;
  for (std::size_t i = 0; i < group.size() && i < 4; ++i) {
    if (isRestOrMuted(group[i].note)) return false;
  }
  return !isBend(a) && (isBassChug(a) || isBassChug(b));
}

// Beats whose recording depends on where in the bar they fall: chug beats and the rest-chug
// off-beat figure.
bool takesPosition(std::span<const NoteEvent> group) {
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

void planBeat(std::span<const NoteEvent> events, const BeatGroup& beat, int tempo, bool& previousTookPosition,
              std::vector<SegmentUse>& out) {
  const std::span<const NoteEvent> group = beat.of(events);
  const std::string t = std::to_string(tempo);
  const auto lengthOf = [](std::span<const NoteEvent> part) {
    int length = 0;
    for (const NoteEvent& e : part) length += e.sleep;
    return length;
  };
  if (beat.isClosingTriplet()) {
    // The first event on its own, then the other two as the tail.
    out.push_back({t + segmentBody(asSegment(group.first(1))), group[0].sleep});
    out.push_back({t + segmentBody(asSegment(group.subspan(1))), lengthOf(group.subspan(1))});
    previousTookPosition = false;
    return;
  }
  if (splitsInHalves(group)) {
    out.push_back({t + segmentBody({{group[0].note, kEighth}}), kEighth});
    out.push_back({t + segmentBody({{group[1].note, kEighth}}), kEighth});
    previousTookPosition = false;
    return;
  }
  const bool single52 = group.size() == 1 && group[0].note == kChug;
  const bool withPosition = takesPosition(group) || (single52 && previousTookPosition);
  const int position = (beat.beat - 1) % kBeatsPerBar + 1;
  out.push_back({t + segmentBody(asSegment(group), withPosition ? position : 0), lengthOf(group)});
  previousTookPosition = withPosition;
}

std::vector<SegmentUse> segmentPlan(const Riff& riff) {
  std::vector<SegmentUse> plan;
  bool previousTookPosition = false;
  const RiffBeats beats = riffBeats(riff.events);
  for (const BeatGroup& beat : beats.all())
    planBeat(riff.events, beat, riff.tempo, previousTookPosition, plan);
  return plan;
}

std::string SegmentSource::header() const { return genericHeader(); }

const std::string& PassPerformances::take(const std::string& name, int take) {
  auto [it, added] = takes_.try_emplace({name, take});
  if (added) it->second = segments_.segment(name, take);
  return it->second;
}

std::string PassPerformances::next(const std::string& name) {
  const std::optional<SegmentRecipe> recipe = parseTempoSegmentName(name);
  const int use = uses_[name]++;
  const PerformancePair pair = performancesFor(use, recipe ? takesOf(*recipe) : 1);
  const std::string& left = take(name, pair.left.take);
  const std::string& right = take(name, pair.right.take);
  constexpr std::size_t kFrame = kChannels * 2;
  const std::size_t frames = std::max(left.size(), right.size()) / kFrame;
  std::string out(frames * kFrame, '\0');
  // Each side of the output copies one side of a take: its two bytes in every frame.
  const auto copySide = [&out, frames](const std::string& from, int channel, std::size_t side) {
    const auto at = static_cast<std::size_t>(channel) * 2;
    const std::size_t whole = std::min(frames, from.size() / kFrame);
    for (std::size_t f = 0; f < whole; ++f) {
      out[f * kFrame + side] = from[f * kFrame + at];
      out[f * kFrame + side + 1] = from[f * kFrame + at + 1];
    }
  };
  copySide(left, pair.left.channel, 0);
  copySide(right, pair.right.channel, 2);
  return out;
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
  u32(36 + kHeaderDataSize);
  h += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(kChannels);
  u32(kSampleRate);
  u32(kSampleRate * kChannels * 2);  // bytes per second
  u16(kChannels * 2);                // bytes per frame
  u16(16);                           // bits per sample
  h += "data";
  u32(kHeaderDataSize);
  return h;
}

namespace {

void putU32(std::string& bytes, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The canonical header: RIFF, its size, WAVE, a 16-byte fmt chunk, then the data chunk's tag and
// size at 36 and 40.
bool isCanonicalHeader(std::string_view h) {
  return h.size() == kHeaderSize && h.substr(0, 4) == "RIFF" && h.substr(8, 8) == "WAVEfmt " &&
         h.substr(36, 4) == "data";
}

}  // namespace

bool isStereoSetHeader(std::string_view header) {
  static const std::string canonical = genericHeader();
  return header.size() == kHeaderSize && header.substr(0, 4) == "RIFF" &&
         header.substr(8, 28) == std::string_view(canonical).substr(8, 28) && header.substr(36, 4) == "data";
}

std::string renderWav(const Riff& riff, std::string_view header, SegmentSource& segments, HeaderSizes sizes) {
  std::string data;
  data.reserve(static_cast<std::size_t>(samplesFor(riff.tempo, kRiffLength)) * kChannels * 2);
  PassPerformances pass(segments);
  for (const SegmentUse& use : segmentPlan(riff)) data += pass.next(use.name);
  std::string out;
  out.reserve(header.size() + 2 * data.size());
  if (sizes == HeaderSizes::exact) {
    // Segments last what their names say, so two passes are at most 5.6 MB (sixteen beats of
    // stereo frames at 120, twice), far inside the 32-bit sizes, and even: no pad byte. The sizes are
    // computed wide and capped so that they never wrap.
    constexpr std::uint64_t kLargestData = 0xFFFFFFFFu - (kHeaderSize - 8);
    assert(2 * std::uint64_t{data.size()} <= kLargestData);
    const auto dataBytes =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(2 * std::uint64_t{data.size()}, kLargestData));
    out = isCanonicalHeader(header) ? std::string(header) : genericHeader();
    putU32(out, 4, static_cast<std::uint32_t>(kHeaderSize - 8) + dataBytes);
    putU32(out, 40, dataBytes);
  } else {
    out.append(header);
  }
  out.append(data);
  out.append(data);
  return out;
}

bool createWav(const Riff& riff, std::string_view header, SegmentSource& segments,
               const std::filesystem::path& path) {
  return writeWholeFile(path, renderWav(riff, header, segments, HeaderSizes::fixed), Durability::scratch)
      .ok();
}

bool exportWav(const Riff& riff, std::string_view header, SegmentSource& segments,
               const std::filesystem::path& path) {
  return writeWholeFile(path, renderWav(riff, header, segments, HeaderSizes::exact), Durability::synced).ok();
}

}  // namespace riff
