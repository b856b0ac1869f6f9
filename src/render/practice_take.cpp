/*
 * Mixes a guitar pass, an optional drum part and clicks into one loopable take, and works out
 * which event is lit when over the same range. Positions in hundredths of a beat become frames
 * through gridSample, and barRange picks the stretch for the mix and the light alike, so the two
 * agree on where a bar begins. Sounds are summed in 32 bits and brought back to 16 bits only at
 * the end, once the peak is known. takeWav then serialises the finished take.
 */
#include "render/practice_take.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "render/tempo.h"
#include "render/wav.h"

namespace riff {

namespace {

constexpr int kClickSamples = kSampleRate / 50;  // 20 ms
constexpr int kClickLevel = 12000;
constexpr double kFirstBeatHz = 1760.0;
constexpr double kOtherBeatHz = 1320.0;

// A click into `out` (frames of `channels` interleaved samples, each side alike) from frame `at`,
// no further than frame `until`.
void addClick(std::vector<std::int32_t>& out, int channels, std::size_t at, std::size_t until, bool first) {
  const double hz = first ? kFirstBeatHz : kOtherBeatHz;
  const auto width = static_cast<std::size_t>(channels);
  for (int i = 0; i < kClickSamples && at + static_cast<std::size_t>(i) < until; ++i) {
    // Falls in a straight line from 1 to just above 0, so the click ends without a step.
    const double fade = 1.0 - static_cast<double>(i) / kClickSamples;
    const auto v =
        static_cast<std::int16_t>(kClickLevel * fade * std::sin(2 * std::numbers::pi * hz * i / kSampleRate));
    for (std::size_t c = 0; c < width; ++c) out[(at + static_cast<std::size_t>(i)) * width + c] += v;
  }
}

// The clicks of the beats in [from, to) hundredths, placed from frame `offset` of `out` on.
void addClicks(std::vector<std::int32_t>& out, int channels, std::size_t offset, int tempo, int from,
               int to) {
  const std::int64_t origin = gridSample(tempo, from);
  const std::size_t frames = out.size() / static_cast<std::size_t>(channels);
  // Rounds `from` up to the next whole beat: with beats of 100 hundredths, 150 starts at 200 and
  // 200 stays. A range that begins inside a beat therefore gets no click at its first frame.
  for (int beat = (from + kBeatLength - 1) / kBeatLength * kBeatLength; beat < to; beat += kBeatLength) {
    const auto at = offset + static_cast<std::size_t>(gridSample(tempo, beat) - origin);
    addClick(out, channels, at, frames, beat % kBarLength == 0);
  }
}

}  // namespace

BarRange barRange(int bar, int length) {
  if (bar <= 0) return {0, length};
  // Both ends are held to `length`: bar 3 of a pass two bars long gives {length, length}, an empty
  // range, not one past the samples.
  const int from = std::min(length, (bar - 1) * kBarLength);
  return {from, std::min(length, bar * kBarLength)};
}

std::vector<std::int16_t> clickBar(int tempo) {
  std::vector<std::int32_t> mix(static_cast<std::size_t>(gridSample(tempo, kBarLength)), 0);
  addClicks(mix, 1, 0, tempo, 0, kBarLength);
  return {mix.begin(), mix.end()};
}

Take practiceTake(const GuitarPass& guitar, std::span<const std::int16_t> drums, const TakeOptions& options) {
  Take take;
  take.tempo = guitar.tempo;
  const BarRange range = barRange(options.bar, guitar.length);
  const auto frames = static_cast<std::int64_t>(guitar.frames());
  // Held to the frames really present, so a pass with fewer samples than its length implies is not
  // read past its end.
  const auto from =
      static_cast<std::size_t>(std::min<std::int64_t>(gridSample(guitar.tempo, range.from), frames));
  const auto to =
      static_cast<std::size_t>(std::min<std::int64_t>(gridSample(guitar.tempo, range.to), frames));
  const std::size_t lead =
      options.countIn ? static_cast<std::size_t>(gridSample(guitar.tempo, kBarLength)) : 0;
  constexpr std::size_t kWidth = kChannels;
  // 32-bit sums, since guitar, drums and a click together can pass the 16-bit range before
  // scaling.
  std::vector<std::int32_t> mix((lead + (to - from)) * kWidth, 0);
  if (options.countIn) addClicks(mix, kChannels, 0, guitar.tempo, 0, kBarLength);
  for (std::size_t i = from * kWidth; i < to * kWidth; ++i)
    mix[lead * kWidth + i - from * kWidth] += guitar.samples[i];
  // Drums past the loop's end are dropped; a shorter part leaves the rest without drums.
  for (std::size_t i = 0; i < drums.size() && i < to - from; ++i)
    for (std::size_t c = 0; c < kWidth; ++c) mix[(lead + i) * kWidth + c] += drums[i];
  if (options.click) addClicks(mix, kChannels, lead, guitar.tempo, range.from, range.to);

  int peak = 0;
  for (const std::int32_t v : mix) peak = std::max(peak, std::abs(v));
  take.samples.resize(mix.size());
  // One factor serves the whole take, count-in included, so the balance holds: a peak of 40000
  // gives 0.8, and -20000 becomes -16000.
  const bool scale = peak > kTakeCeiling;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const std::int32_t v =
        scale ? static_cast<std::int32_t>(std::lround(mix[i] * static_cast<double>(kTakeCeiling) / peak))
              : mix[i];
    take.samples[i] = static_cast<std::int16_t>(v);
  }
  take.loopStart = lead;
  take.loopEnd = take.frames();
  return take;
}

std::string takeWav(const Take& take) {
  // The sizes in this header are overwritten below, least significant byte first: the RIFF size at
  // byte 4, which leaves out the first 8 bytes, and the data size at byte 40.
  std::string out = genericHeader();
  const auto putU32 = [&out](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // At most a few minutes of 16-bit stereo: far inside the 32-bit sizes.
  const auto dataBytes = static_cast<std::uint32_t>(take.samples.size() * 2);
  putU32(4, static_cast<std::uint32_t>(kHeaderSize - 8) + dataBytes);
  putU32(40, dataBytes);
  out.reserve(kHeaderSize + dataBytes);
  for (const std::int16_t s : take.samples) {
    // Made unsigned so the shift yields the plain high byte: -2 is 0xFFFE, written as FE then FF.
    const auto v = static_cast<std::uint16_t>(s);
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  return out;
}

std::vector<LitStep> passLight(const Riff& riff, int tempo, int bar) {
  int length = 0;
  for (const NoteEvent& e : riff.events) length += e.sleep;
  const BarRange range = barRange(bar, length);
  std::vector<LitStep> steps;
  int at = 0;
  for (std::size_t i = 0; i < riff.events.size(); ++i) {
    // An event is lit only in the range where it starts; one held over from the previous bar gets
    // no step here.
    if (at >= range.from && at < range.to) {
      const int since = at - range.from;
      steps.push_back({gridSample(tempo, since), gridMs(tempo, since), static_cast<int>(i)});
    }
    at += riff.events[i].sleep;
  }
  const int end = range.to - range.from;
  // Added even for an empty range, which yields this single step at frame 0.
  steps.push_back({gridSample(tempo, end), gridMs(tempo, end), -1});
  return steps;
}

}  // namespace riff
