#include "render/practice_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/files.h"
#include "instrument/drum_kit.h"
#include "instrument/instrument.h"
#include "render/drum_sources_hash.h"
#include "render/sample_set_builder.h"
#include "render/tempo.h"
#include "render/wav.h"

namespace riff {

namespace fs = std::filesystem;

namespace {

// The drums' level in the take: a stroke at full scale of the kit (as DrumKit records it) is
// mixed at this fraction of the guitar's full scale. With the small and the default General MIDI
// SoundFont the loudest stroke of a part (the crash, or a kick) then peaks near -6 dBFS, under
// the guitar's -1.5.
constexpr double kDrumGain = 0.9;
// A drum struck again stops its last stroke over this long, ending where the new one starts.
constexpr int kCutSamples = kSampleRate / 500;  // 2 ms

int clampTempo(int tempo) { return std::clamp(tempo, kSlowestTempo, kFastestTempo); }

std::string riffKey(const Riff& riff) {
  std::string key = std::to_string(riff.tempo) + ":";
  for (const NoteEvent& e : riff.events) key += std::to_string(e.note) + "/" + std::to_string(e.sleep) + ",";
  return key;
}

std::string passKey(const Riff& riff, int tempo) { return std::to_string(tempo) + "@" + riffKey(riff); }

std::string partKey(const Riff& riff, int tempo, int bar, Timekeeper timekeeper) {
  return std::to_string(tempo) + "/" + std::to_string(bar) + (timekeeper == Timekeeper::ride ? "r" : "h") +
         "@" + riffKey(riff);
}

// The file in the cache folder naming the drum kit its strokes were recorded with.
constexpr const char* kDrumStampFile = "drums.stamp";

// What decides how the strokes sound: the instrument's fingerprint (SoundFont, code, plugins)
// and the drum kit's own code.
std::string kitFingerprint(const fs::path& soundFont) {
  return instrumentFingerprint(soundFont) + "drums " + kDrumSourcesHash + "\n";
}

// The length of a riff's events, as its pass covers them (riffBeats stops at a fault).
int planLength(const std::vector<SegmentUse>& plan) {
  int length = 0;
  for (const SegmentUse& use : plan) length += use.length;
  return length;
}

}  // namespace

PracticeSounds::PracticeSounds(fs::path setFolder, fs::path cacheFolder, std::optional<fs::path> soundFont,
                               Console& console, Tuning tuning)
    : setFolder_(std::move(setFolder)),
      cacheFolder_(std::move(cacheFolder)),
      soundFont_(std::move(soundFont)),
      console_(console),
      gain_(readSetGain(setFolder_).value_or(kDefaultSetGain)),
      set_(setFolder_, cacheFolder_, soundFont_, console_, std::move(tuning)) {}

PracticeSounds::~PracticeSounds() = default;

bool PracticeSounds::loadInstrument() {
  const std::lock_guard lock(work_);
  return set_.loadInstrument();
}

bool PracticeSounds::hasGuitar(const Riff& riff, int tempo) const {
  const std::lock_guard lock(kept_);
  return passes_.contains(passKey(riff, clampTempo(tempo)));
}

bool PracticeSounds::hasDrums(const Riff& riff, int tempo, int bar, Timekeeper timekeeper) const {
  const std::lock_guard lock(kept_);
  return parts_.contains(partKey(riff, clampTempo(tempo), bar, timekeeper));
}

void PracticeSounds::keep(std::map<std::string, std::vector<std::int16_t>>& store,
                          std::list<std::string>& order, const std::string& key,
                          const std::vector<std::int16_t>& value) {
  const std::lock_guard lock(kept_);
  if (store.contains(key)) return;
  store[key] = value;
  order.push_back(key);
  while (order.size() > kKeptPasses) {
    store.erase(order.front());
    order.pop_front();
  }
}

GuitarPass PracticeSounds::guitar(const Riff& riff, int tempo, const BarReady& ready) {
  tempo = clampTempo(tempo);
  Riff at = riff;
  at.tempo = tempo;
  const std::vector<SegmentUse> plan = segmentPlan(at);
  GuitarPass pass{tempo, planLength(plan), {}};
  const std::string key = passKey(riff, tempo);
  const auto kept = [&]() -> bool {
    const std::lock_guard lock(kept_);
    const auto it = passes_.find(key);
    if (it == passes_.end()) return false;
    pass.samples = it->second;
    return true;
  };
  if (kept()) {
    if (ready)
      for (int bar = 1; bar <= pass.length / kBarLength; ++bar) {
        GuitarPass soFar{tempo, bar * kBarLength, {}};
        soFar.samples.assign(pass.samples.begin(),
                             pass.samples.begin() + gridSample(tempo, soFar.length) * kChannels);
        if (!ready(bar, soFar)) break;
      }
    return pass;
  }
  const std::lock_guard work(work_);
  if (kept()) return pass;  // made meanwhile by another caller

  GuitarPass made{tempo, 0, {}};
  made.samples.reserve(static_cast<std::size_t>(gridSample(tempo, pass.length)) * kChannels);
  PassPerformances performances(set_);
  for (const SegmentUse& use : plan) {
    const std::vector<std::int16_t> samples = segmentSamples(performances.next(use.name));
    const auto start = static_cast<std::size_t>(gridSample(tempo, made.length)) * kChannels;
    made.length += use.length;
    const auto end = static_cast<std::size_t>(gridSample(tempo, made.length)) * kChannels;
    // Each segment starts on the grid; one a frame or two shorter than its place (at a tempo
    // whose beat is no whole number of frames) leaves them silent, which its fade-out reached.
    made.samples.resize(end, 0);
    std::copy_n(samples.begin(), std::min(samples.size(), end - start),
                made.samples.begin() + static_cast<std::ptrdiff_t>(start));
    if (ready && made.length % kBarLength == 0 && !ready(made.length / kBarLength, made)) return made;
  }
  keep(passes_, passOrder_, key, made.samples);
  return made;
}

bool PracticeSounds::loadKit() {
  if (kit_) return true;
  if (kitFailed_) return false;
  if (!soundFont_) {
    console_.line("no SoundFont found: no drums");
    kitFailed_ = true;
    return false;
  }
  try {
    kit_ = std::make_unique<DrumKit>(*soundFont_);
  } catch (const InstrumentError& e) {
    console_.line(std::string("cannot play the drums: ") + e.what());
    kitFailed_ = true;
  }
  return kit_ != nullptr;
}

void PracticeSounds::forgetOtherKitsStrokes() {
  if (drumCacheChecked_ || !soundFont_) return;
  drumCacheChecked_ = true;
  const std::string stamp = kitFingerprint(*soundFont_);
  if (readWholeFile(cacheFolder_ / kDrumStampFile) == stamp) return;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(cacheFolder_, ec))
    if (entry.path().filename().string().starts_with("drum-")) fs::remove(entry.path(), ec);
  fs::create_directories(cacheFolder_, ec);
  writeWholeFile(cacheFolder_ / kDrumStampFile, stamp, Durability::scratch);
}

const PracticeSounds::Stroke& PracticeSounds::stroke(int key, int velocity) {
  static const Stroke kNone;
  if (const auto it = strokes_.find({key, velocity}); it != strokes_.end()) return it->second;
  forgetOtherKitsStrokes();
  const fs::path file =
      cacheFolder_ / ("drum-" + std::to_string(key) + "-" + std::to_string(velocity) + ".wav");
  // Kept as 16-bit samples, in memory as on disk, so that a part is the same from either.
  std::vector<std::int16_t> pcm;
  const auto longest = static_cast<std::size_t>(kLongestStrokeSeconds * kSampleRate);
  if (const std::optional<std::string> bytes = readWholeFile(file);
      bytes && !bytes->empty() && bytes->size() % 2 == 0 && bytes->size() / 2 <= longest) {
    pcm = segmentSamples(*bytes);
  } else if (loadKit()) {
    pcm = toPcm(kit_->stroke(key, velocity), 1.0);
    std::error_code ec;
    fs::create_directories(cacheFolder_, ec);
    writeWholeFile(file, segmentBytes(pcm), Durability::scratch);
  } else {
    return kNone;
  }
  Stroke& made = strokes_[{key, velocity}];
  for (const std::int16_t s : pcm) made.samples.push_back(static_cast<float>(s) / 32767.0f);
  return made;
}

std::vector<std::int16_t> PracticeSounds::drums(const Riff& riff, int tempo, int bar, Timekeeper timekeeper) {
  tempo = clampTempo(tempo);
  const std::string key = partKey(riff, tempo, bar, timekeeper);
  {
    const std::lock_guard lock(kept_);
    if (const auto it = parts_.find(key); it != parts_.end()) return it->second;
  }
  const std::lock_guard work(work_);
  Riff at = riff;
  at.tempo = tempo;
  const BarRange range = barRange(bar, planLength(segmentPlan(at)));
  const std::int64_t origin = gridSample(tempo, range.from);
  const auto length = static_cast<std::size_t>(gridSample(tempo, range.to) - origin);
  std::vector<DrumHit> hits;
  for (const DrumHit& hit : drumPlan(riff, timekeeper))
    if (hit.at >= range.from && hit.at < range.to) hits.push_back(hit);
  if (length == 0 || hits.empty()) return {};

  std::vector<float> mix(length, 0.0f);
  for (std::size_t h = 0; h < hits.size(); ++h) {
    const Stroke& s = stroke(drumKey(hits[h].drum), hits[h].velocity);
    if (s.samples.empty()) continue;
    const auto start = static_cast<std::size_t>(gridSample(tempo, hits[h].at) - origin);
    // Where the same drum is struck next, in this pass or (wrapping round) the next.
    std::size_t until = start + s.samples.size();
    if (hits[h].drum != Drum::crash) {
      for (std::size_t k = 1; k <= hits.size(); ++k) {
        const DrumHit& next = hits[(h + k) % hits.size()];
        if (next.drum != hits[h].drum) continue;
        std::size_t nextStart = static_cast<std::size_t>(gridSample(tempo, next.at) - origin);
        if (h + k >= hits.size()) nextStart += length;
        until = std::min(until, nextStart);
        break;
      }
    }
    const std::size_t count = until - start;
    for (std::size_t i = 0; i < count; ++i) {
      float v = s.samples[i] * static_cast<float>(kDrumGain * 32767.0);
      if (count - i <= static_cast<std::size_t>(kCutSamples) && count < s.samples.size())
        v *= static_cast<float>(count - i) / kCutSamples;
      mix[(start + i) % length] += v;
    }
  }
  float peak = 0;
  for (const float v : mix) peak = std::max(peak, std::fabs(v));
  const float scale = peak > kTakeCeiling ? kTakeCeiling / peak : 1.0f;
  std::vector<std::int16_t> part(length);
  for (std::size_t i = 0; i < length; ++i) part[i] = static_cast<std::int16_t>(std::lround(mix[i] * scale));
  keep(parts_, partOrder_, key, part);
  return part;
}

}  // namespace riff
