// measure_tone: how a sample set sounds where it matters for riffs. Composes riffs over varied
// sliders and lays one pass of each out from the set's stereo recordings as playback does (the
// renderer's PassPerformances: each use of a segment plays the performance pair performancesFor
// gives), then reports, each row
// against its target:
//  - the level's dip at joints between two segments against note changes inside a segment,
//    both between two plain fretted notes (mono sum);
//  - the spectral shape of chugs against fretted notes (first 80 ms);
//  - how long natural harmonics take to reach their full level;
//  - the peak level of every segment file of the set, and whether any is clipped;
//  - the level of one-beat spans of chugs only against spans of fretted notes only;
//  - how long a chug takes to fall 20 dB under its attack;
//  - the third-octave balance of the mono sum: the low string's fundamentals and the air;
//  - whether every file is stereo with two different sides, how alike the sides are (their
//    correlation in the guitar's band) and what the mono sum keeps of them, comb notches included;
//  - how many chugs of a pass begin exactly as another chug of the pass does;
//  - how far the high band rises at a chug that cuts a power chord off inside a beat;
//  - the bends of the set's recordings: their height, rise and vibrato, and how their
//    performances differ;
//  - how loud a pass plays: its RMS and its crest factor (peak over RMS), for information.
// Each segment's events come from its name, so a half-beat segment of a split beat holds the
// one event it plays, whatever else the riff's beat held.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/bands.h"
#include "analysis/pitch.h"
#include "analysis/stereo.h"
#include "analysis/tone.h"
#include "base/files.h"
#include "base/program_main.h"
#include "base/random.h"
#include "generator/generator.h"
#include "generator/tuning.h"
#include "instrument/segment.h"
#include "render/wav.h"
#include "tool_arguments.h"

namespace fs = std::filesystem;
namespace an = riff::analysis;

namespace {

// A segment of the set: what its name stands for, and each take's interleaved stereo frames
// (takes[0] is take 1).
struct SetSegment {
  riff::SegmentRecipe recipe;
  std::vector<std::vector<std::int16_t>> takes;
};
using SegmentFiles = std::map<std::string, SetSegment>;

// One side of interleaved frames, as floats.
std::vector<float> side(const std::vector<std::int16_t>& frames, int channel) {
  std::vector<float> out(frames.size() / riff::kChannels);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<float>(frames[i * riff::kChannels + static_cast<std::size_t>(channel)]) / 32768.0f;
  return out;
}

// The segment name and take a file's stem spells: "NAME" is take 1, "NAME~k" take k (k from 2).
std::optional<std::pair<std::string, int>> nameAndTake(const std::string& stem) {
  const std::size_t tilde = stem.find('~');
  if (tilde == std::string::npos) return std::pair{stem, 1};
  const std::string number = stem.substr(tilde + 1);
  if (number.empty() || number.size() > 2 || number.find_first_not_of("0123456789") != std::string::npos ||
      number[0] == '0')
    return std::nullopt;
  const int take = std::stoi(number);
  if (take < 2) return std::nullopt;
  return std::pair{stem.substr(0, tilde), take};
}

// Reads every take file (segmentFileName) of `folder` whose name is a segment's, of the size
// segmentFileBytes gives. Nothing when the folder cannot be listed, a segment file cannot be
// read or has the wrong size, or a segment lacks one of its takesOf takes (the reason in
// `error`). Takes past takesOf are not played by anything and are left out.
std::optional<SegmentFiles> readSet(const fs::path& folder, std::string& error) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    error = "cannot read the folder " + folder.string() + ": " + ec.message();
    return std::nullopt;
  }
  SegmentFiles files;
  for (const fs::directory_entry& entry : it) {
    if (entry.path().extension() != ".wav") continue;
    const std::optional<std::pair<std::string, int>> named = nameAndTake(entry.path().stem().string());
    if (!named) continue;
    const std::optional<riff::SegmentRecipe> recipe = riff::parseSegmentName(named->first);
    if (!recipe) continue;  // genericheader.wav and anything else that is no segment
    const int take = named->second;
    if (take > riff::takesOf(*recipe)) continue;
    const std::optional<std::string> bytes = riff::readWholeFile(entry.path());
    if (!bytes) {
      error = "cannot read " + entry.path().string();
      return std::nullopt;
    }
    if (bytes->size() != riff::segmentFileBytes(*recipe)) {
      error = entry.path().string() + " holds " + std::to_string(bytes->size()) + " bytes, not the " +
              std::to_string(riff::segmentFileBytes(*recipe)) + " of " + std::to_string(recipe->samples()) +
              " stereo frames its name stands for";
      return std::nullopt;
    }
    SetSegment& segment = files[named->first];
    segment.recipe = *recipe;
    segment.takes.resize(static_cast<std::size_t>(riff::takesOf(*recipe)));
    segment.takes[static_cast<std::size_t>(take - 1)] = riff::segmentSamples(*bytes);
  }
  if (files.empty()) {
    error = folder.string() + " holds no segment recordings";
    return std::nullopt;
  }
  for (const auto& [name, segment] : files) {
    for (std::size_t t = 0; t < segment.takes.size(); ++t) {
      if (segment.takes[t].empty()) {
        error = "the set lacks " + (folder / riff::segmentFileName(name, static_cast<int>(t) + 1)).string() +
                ", take " + std::to_string(t + 1) + " of " + std::to_string(segment.takes.size());
        return std::nullopt;
      }
    }
  }
  return files;
}

// One event of a laid-out pass: its code, its samples [start, end), the segment it sounds in,
// and where it starts and ends in hundredths of a beat from the start of the pass.
struct PlacedEvent {
  riff::Code code;
  std::size_t start, end;
  std::size_t segment;
  int from, to;
};

// One pass of a riff as playback lays it out: each side, their mono sum (L + R) / 2, and where
// each event falls.
struct Layout {
  int tempo = 120;
  std::vector<float> left, right, mono;
  std::vector<PlacedEvent> events;
};

// The set's recordings as the renderer asks for them.
class SetSource : public riff::SegmentSource {
 public:
  explicit SetSource(const SegmentFiles& set) : set_(set) {}
  std::string segment(const std::string& name, int take) override {
    const auto file = set_.find(name);
    if (file == set_.end() || take < 1 || take > static_cast<int>(file->second.takes.size())) return {};
    return riff::segmentBytes(file->second.takes[static_cast<std::size_t>(take - 1)]);
  }

 private:
  const SegmentFiles& set_;
};

// Lays the riff's segments end to end as the renderer does (PassPerformances: the use-th
// sounding of a segment name in the pass plays the performances performancesFor gives on the
// left and the right); nothing (with the missing name in `error`) when the set lacks a segment.
std::optional<Layout> layOut(const riff::Riff& riff, const SegmentFiles& set, std::string& error) {
  Layout out;
  out.tempo = riff.tempo;
  SetSource source(set);
  riff::PassPerformances pass(source);
  int hundredths = 0;
  const std::vector<riff::SegmentUse> plan = riff::segmentPlan(riff);
  for (std::size_t s = 0; s < plan.size(); ++s) {
    const auto file = set.find(plan[s].name);
    if (file == set.end()) {
      error = "the set lacks segment " + plan[s].name;
      return std::nullopt;
    }
    const riff::SegmentRecipe& recipe = file->second.recipe;
    const std::size_t origin = out.left.size();
    int at = 0;
    for (const riff::SegmentEvent& e : recipe.events) {
      const auto start = origin + static_cast<std::size_t>(riff::samplesFor(recipe.tempo, at));
      const int from = hundredths + at;
      at += e.duration;
      const auto end = origin + static_cast<std::size_t>(riff::samplesFor(recipe.tempo, at));
      out.events.push_back({e.code, start, end, s, from, hundredths + at});
    }
    hundredths += recipe.length();
    const std::vector<std::int16_t> frames = riff::segmentSamples(pass.next(plan[s].name));
    for (int channel = 0; channel < riff::kChannels; ++channel) {
      const std::vector<float> samples = side(frames, channel);
      std::vector<float>& into = channel == 0 ? out.left : out.right;
      into.insert(into.end(), samples.begin(), samples.end());
    }
  }
  out.mono.resize(out.left.size());
  for (std::size_t i = 0; i < out.mono.size(); ++i) out.mono[i] = (out.left[i] + out.right[i]) / 2;
  return out;
}

bool isAnyChug(riff::Code c) { return c == riff::kChug || riff::isBassChug(c); }

// What the riffs' passes measured.
struct Measures {
  std::vector<double> jointDips, innerDips;
  std::vector<double> chugCentroid, chugAbove, chugDecay;
  std::vector<double> bassCentroid, bassAbove, bassDecay;
  std::vector<double> noteCentroid, noteAbove, noteDecay;
  std::vector<double> harmonicAttack;
  std::vector<double> chugBeats, noteBeats;  // RMS of the mono sum, dB
  std::vector<double> chugFalls;             // ms
  std::vector<double> chugFallsSmooth;       // ms, over windows longer than a period of the low E
  an::LongTermSpectrum mono, left, right, sum;
  std::vector<double> correlations;  // one a pass
  an::SumPower sumPower;
  std::size_t chugs = 0, repeated = 0, repeatedLeft = 0, repeatedRight = 0;
  std::vector<double> chordChugRises;      // dB
  std::vector<double> passRms, passCrest;  // the mono sum of each pass: dBFS, and peak over RMS in dB
};

constexpr double kSpectrumMs = 80;  // the stretch after an onset whose spectrum is taken
constexpr double kDecayMs = 60;     // when a chug's level is compared with its attack
// Recordings loosen the timing of every event after a segment's first by up to a block of 64
// samples (1.5 ms) either way, and a pick's attack may land a few ms ahead of its time, so the
// next event's attack may begin before its nominal start (and a 2 ms window sees it a
// millisecond sooner). A harmonic's attack is looked for over the first 60 ms of its event, and
// never within that margin of its end: a swell that takes longer still shows as an attack of
// about 60 ms, and the next event's pick is never taken for the harmonic's peak.
constexpr double kLooseMs = 6;
constexpr double kAttackWindowMs = 60;
constexpr double kFallEventMs = 150;  // chugs at least this long have their fall measured
// A 5 ms window is shorter than a period of the low E (12 ms): its level ripples by several dB
// and first crosses a threshold before the sound's trend does. The fall is also read over 15 ms
// windows, for comparison.
constexpr double kSmoothFallMs = 15;
constexpr double kRepeatMs = 60;    // the start of a chug compared for repeats
constexpr double kBandLowHz = 150;  // the guitar's band, where the sides' likeness matters
constexpr double kBandHighHz = 5000;
constexpr double kHighLowHz = 1500;  // the pick's band, which a chord cut off leaves to a chug
constexpr double kHighHighHz = 6000;

std::span<const float> attackSpan(std::span<const float> x, std::size_t start, std::size_t end) {
  const std::size_t margin = an::samplesIn(kLooseMs);
  if (end - start > 2 * margin) end -= margin;
  end = std::min(end, start + an::samplesIn(kAttackWindowMs));
  return x.subspan(start, end - start);
}

double rmsDb(std::span<const float> x, std::size_t from, std::size_t to) {
  return an::amplitudeDb(an::rms(x, from, to));
}

// The chugs of a pass whose first kRepeatMs (or whole event, if shorter) equal another chug's
// of the pass: on both sides, on the left, on the right.
void countRepeats(const Layout& r, Measures& m) {
  std::vector<std::size_t> starts, lengths;
  for (const PlacedEvent& e : r.events) {
    if (!isAnyChug(e.code)) continue;
    starts.push_back(e.start);
    lengths.push_back(std::min(e.end - e.start, an::samplesIn(kRepeatMs)));
  }
  const an::Repeats repeats = an::repeatedStarts(r.left, r.right, starts, lengths);
  m.chugs += starts.size();
  m.repeated += static_cast<std::size_t>(std::count(repeats.both.begin(), repeats.both.end(), true));
  m.repeatedLeft += static_cast<std::size_t>(std::count(repeats.left.begin(), repeats.left.end(), true));
  m.repeatedRight += static_cast<std::size_t>(std::count(repeats.right.begin(), repeats.right.end(), true));
}

void measureRiff(const Layout& r, Measures& m) {
  const std::span<const float> x(r.mono);
  const std::size_t spectrumLength = an::samplesIn(kSpectrumMs);
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    const PlacedEvent& e = r.events[i];
    if (i > 0 && riff::isNote(r.events[i - 1].code) && riff::isNote(e.code)) {
      const PlacedEvent& before = r.events[i - 1];
      const double dip = an::dipDb(x, e.start, before.start, e.end);
      (before.segment == e.segment ? m.innerDips : m.jointDips).push_back(dip);
    }
    const std::span<const float> sound = x.subspan(e.start, e.end - e.start);
    if (riff::isHarmonic(e.code)) m.harmonicAttack.push_back(an::attackMs(attackSpan(x, e.start, e.end), 3));
    if (e.code == riff::kChug && sound.size() >= an::samplesIn(kFallEventMs)) {
      m.chugFalls.push_back(an::fallMs(sound, 20, 30, 5));
      m.chugFallsSmooth.push_back(an::fallMs(sound, 20, 30, kSmoothFallMs));
    }
    if (sound.size() < spectrumLength) continue;  // too short for the spectrum and the decay
    const an::Spectrum spectrum = an::powerSpectrum(sound.first(spectrumLength));
    const auto add = [&](std::vector<double>& centroid, std::vector<double>& above,
                         std::vector<double>& decay) {
      centroid.push_back(an::centroidHz(spectrum));
      above.push_back(an::shareAboveDb(spectrum, 1000));
      decay.push_back(an::decayDb(sound, kDecayMs));
    };
    if (e.code == riff::kChug) add(m.chugCentroid, m.chugAbove, m.chugDecay);
    if (riff::isBassChug(e.code)) add(m.bassCentroid, m.bassAbove, m.bassDecay);
    if (riff::isNote(e.code)) add(m.noteCentroid, m.noteAbove, m.noteDecay);
  }

  // One-beat spans whose every event (every one sounding in the span) is a chug, or a note.
  const int beats = r.events.empty() ? 0 : r.events.back().to / 100;
  for (int b = 0; b < beats; ++b) {
    bool chugs = true, notes = true, any = false;
    for (const PlacedEvent& e : r.events) {
      if (e.to <= 100 * b || e.from >= 100 * (b + 1)) continue;
      any = true;
      chugs = chugs && isAnyChug(e.code);
      notes = notes && riff::isNote(e.code);
    }
    if (!any) continue;
    const auto from = static_cast<std::size_t>(riff::samplesFor(r.tempo, 100 * b));
    const auto to = static_cast<std::size_t>(riff::samplesFor(r.tempo, 100 * (b + 1)));
    if (chugs) m.chugBeats.push_back(rmsDb(x, from, to));
    if (notes) m.noteBeats.push_back(rmsDb(x, from, to));
  }

  // How loud the pass is, and how dense: its peak against its RMS.
  if (!r.mono.empty()) {
    const double level = rmsDb(x, 0, x.size());
    double peak = 0;
    for (const float v : x) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    m.passRms.push_back(level);
    m.passCrest.push_back(an::amplitudeDb(peak) - level);
  }

  m.mono.add(r.mono);
  m.left.add(r.left);
  m.right.add(r.right);
  std::vector<float> both(r.left.size());
  for (std::size_t i = 0; i < both.size(); ++i) both[i] = r.left[i] + r.right[i];
  m.sum.add(both);
  m.sumPower.add(r.left, r.right);
  m.correlations.push_back(an::correlation(an::bandPass(r.left, kBandLowHz, kBandHighHz),
                                           an::bandPass(r.right, kBandLowHz, kBandHighHz)));

  countRepeats(r, m);

  // Chugs right after a power chord in the same beat: the pick's band before and after.
  const std::vector<float> high = an::bandPass(r.mono, kHighLowHz, kHighHighHz);
  for (std::size_t i = 1; i < r.events.size(); ++i) {
    const PlacedEvent& e = r.events[i];
    const PlacedEvent& before = r.events[i - 1];
    if (!isAnyChug(e.code) || !riff::isPowerChord(before.code) || before.from / 100 != e.from / 100) continue;
    m.chordChugRises.push_back(an::riseDb(high, e.start, 20, 2, 20));
  }
}

std::string fixed(double v, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string med(const std::vector<double>& v, int decimals = 1) {
  return v.empty() ? std::string("-") : fixed(an::median(v), decimals);
}

std::string count(std::size_t n) { return " (" + std::to_string(n) + ")"; }

// One line of the report: the row's name, what was measured, and the target it is held against.
void row(const std::string& name, const std::string& measured, const std::string& target = {}) {
  std::string line = name;
  line.resize(13, ' ');
  line += measured;
  if (!target.empty()) {
    if (line.size() < 76) line.resize(76, ' ');
    line += " | " + target;
  }
  std::cout << line << "\n";
}

std::string verdict(const std::string& target, bool met) { return target + (met ? ": met" : ": NOT met"); }

// The smallest and largest values, the median and the count.
std::string range(const std::vector<double>& v) {
  if (v.empty()) return "- (none)";
  const auto [low, high] = std::minmax_element(v.begin(), v.end());
  return fixed(*low) + ".." + fixed(*high) + " ms, median " + med(v) + count(v.size());
}

// The events of a segment: their codes and sample spans in its recording.
template <typename F>
void forEachEvent(const riff::SegmentRecipe& recipe, F&& f) {
  int at = 0;
  for (const riff::SegmentEvent& e : recipe.events) {
    const auto start = static_cast<std::size_t>(riff::samplesFor(recipe.tempo, at));
    at += e.duration;
    f(e.code, start, static_cast<std::size_t>(riff::samplesFor(recipe.tempo, at)));
  }
}

// The attack times of every harmonic the set's recordings hold, each over its own event, on
// each side of each take.
std::vector<double> harmonicAttacksInSet(const SegmentFiles& set) {
  std::vector<double> attacks;
  for (const auto& [name, segment] : set) {
    bool any = false;
    for (const riff::SegmentEvent& e : segment.recipe.events) any = any || riff::isHarmonic(e.code);
    if (!any) continue;
    for (const std::vector<std::int16_t>& take : segment.takes) {
      for (int channel = 0; channel < riff::kChannels; ++channel) {
        const std::vector<float> all = side(take, channel);
        forEachEvent(segment.recipe, [&](riff::Code code, std::size_t start, std::size_t end) {
          if (riff::isHarmonic(code)) attacks.push_back(an::attackMs(attackSpan(all, start, end), 3));
        });
      }
    }
  }
  return attacks;
}

// The band of `bands` with nominal centre `hz`.
double bandAt(const std::vector<an::Band>& bands, const std::vector<double>& db, double hz) {
  for (std::size_t i = 0; i < bands.size(); ++i)
    if (bands[i].centre == hz) return db[i];
  return an::kFloorDb;
}

std::string hz(double centre) {
  return centre >= 1000 ? fixed(centre / 1000, centre >= 10000 ? 1 : 2) + " kHz" : fixed(centre, 0) + " Hz";
}

// The long-term third-octave table of the mono sum: each band's level against the loudest and
// against the whole.
std::string spectrumTable(const Measures& m) {
  const std::vector<an::Band> bands = an::thirdOctaveBands(m.mono);
  const std::vector<double> re = an::reLoudestDb(bands);
  const double total = m.mono.total();
  std::ostringstream out;
  out << "# third-octave bands of the mono sum over all passes: centre (Hz), dB re the loudest band, "
         "dB re the whole\n";
  for (std::size_t i = 0; i < bands.size(); ++i) {
    out << fixed(bands[i].centre, bands[i].centre < 40 ? 1 : 0) << " " << fixed(re[i]) << " "
        << fixed(total > 0 ? an::powerDb(bands[i].power / total) : an::kFloorDb) << "\n";
  }
  return out.str();
}

// The value below which a share q of the values lie, read between neighbours; 0 for none.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(at));
  const std::size_t high = std::min(low + 1, v.size() - 1);
  return v[low] + (at - static_cast<double>(low)) * (v[high] - v[low]);
}

// The bends of every bend segment of the set, each performance (a side of a take) read apart.
struct Bends {
  std::vector<double> heights, rises, vibratoHz, vibratoCents;
  std::map<int, std::vector<double>> risesAt;  // by tempo: a rise scales with its note's length
  std::size_t bends = 0, unread = 0;
  std::size_t segments = 0, alike = 0;  // segments with two performances within kAlikeCents
  double closest = NAN;                 // the least distance between two performances of a segment
};

constexpr double kAlikeCents = 3;

Bends measureBends(const SegmentFiles& set, const riff::Tuning& tuning) {
  Bends out;
  for (const auto& [name, segment] : set) {
    std::vector<std::vector<an::Contour>> performances;  // each performance's contour of each bend
    std::vector<double> lengths;
    for (const std::vector<std::int16_t>& take : segment.takes) {
      for (int channel = 0; channel < riff::kChannels; ++channel) {
        const std::vector<float> x = side(take, channel);
        std::vector<an::Contour> contours;
        lengths.clear();
        forEachEvent(segment.recipe, [&](riff::Code code, std::size_t start, std::size_t end) {
          if (!riff::isBend(code)) return;
          // Against the unbent pitch the fretted note sounds on the set's tuning.
          const double hz = 440 * std::pow(2.0, (riff::soundingKey(tuning, riff::pitchOf(code)) - 69) / 12.0);
          const double ms = static_cast<double>(end - start) * 1000 / an::kRate;
          an::Contour contour = an::pitchContour(std::span<const float>(x).subspan(start, end - start), hz);
          const an::BendShape shape = an::bendShape(contour, ms);
          ++out.bends;
          if (std::isnan(shape.heightCents)) {
            ++out.unread;
          } else {
            out.heights.push_back(shape.heightCents);
            out.rises.push_back(shape.riseMs);
            out.risesAt[segment.recipe.tempo].push_back(shape.riseMs);
            if (!std::isnan(shape.vibratoHz)) {
              out.vibratoHz.push_back(shape.vibratoHz);
              out.vibratoCents.push_back(shape.vibratoCents);
            }
          }
          contours.push_back(std::move(contour));
          lengths.push_back(ms);
        });
        if (!contours.empty()) performances.push_back(std::move(contours));
      }
    }
    if (performances.empty()) continue;
    ++out.segments;
    // Two performances are as far apart as the RMS of their bends' distances.
    bool alike = false;
    for (std::size_t a = 0; a < performances.size(); ++a) {
      for (std::size_t b = a + 1; b < performances.size(); ++b) {
        double sum = 0;
        for (std::size_t e = 0; e < performances[a].size(); ++e) {
          const double d = an::contourDistance(performances[a][e], performances[b][e], 0.9 * lengths[e]);
          sum += std::isnan(d) ? 0 : d * d;
        }
        const double distance = std::sqrt(sum / static_cast<double>(performances[a].size()));
        if (std::isnan(out.closest) || distance < out.closest) out.closest = distance;
        alike = alike || distance < kAlikeCents;
      }
    }
    out.alike += alike;
  }
  return out;
}

void reportBends(const SegmentFiles& set, const riff::Tuning& tuning) {
  const Bends b = measureBends(set, tuning);
  const double height = an::median(b.heights), rise = an::median(b.rises);
  const double spread = quantile(b.rises, 0.75) - quantile(b.rises, 0.25);
  const bool read = !b.heights.empty() && b.unread == 0;
  row("bends",
      "height " + fixed(height) + " cents, rise " + fixed(rise) + " ms, its spread " + fixed(spread) +
          " ms (" + fixed(rise > 0 ? 100 * spread / rise : 0.0, 0) + " %) over " + std::to_string(b.bends) +
          " bends, " + std::to_string(b.unread) + " unread",
      verdict("35..65 cents, 30..150 ms, spread 10 %",
              read && height >= 35 && height <= 65 && rise >= 30 && rise <= 150 && spread >= 0.1 * rise));
  std::string within;
  for (const auto& [tempo, rises] : b.risesAt) {
    const double middle = an::median(rises);
    within += (within.empty() ? "" : ", ") + std::to_string(tempo) + " bpm " + fixed(middle) +
              " ms, spread " +
              fixed(middle > 0 ? 100 * (quantile(rises, 0.75) - quantile(rises, 0.25)) / middle : 0.0, 0) +
              " %" + count(rises.size());
  }
  row("", "rise at one tempo: " + (within.empty() ? std::string("-") : within));
  const double vibratoHz = an::median(b.vibratoHz), vibratoCents = an::median(b.vibratoCents);
  row("",
      "vibrato " + med(b.vibratoHz) + " Hz, " + med(b.vibratoCents) + " cents peak to peak on the held part" +
          count(b.vibratoHz.size()),
      verdict("4..7 Hz, 8..40 cents", read && b.vibratoHz.size() == b.heights.size() && vibratoHz >= 4 &&
                                          vibratoHz <= 7 && vibratoCents >= 8 && vibratoCents <= 40));
  row("",
      std::to_string(b.alike) + " of " + std::to_string(b.segments) +
          " bend segments have two performances within 3 cents RMS (closest " +
          (std::isnan(b.closest) ? std::string("-") : fixed(b.closest)) + " cents)",
      verdict("none", b.segments > 0 && b.alike == 0));
}

void reportNewRows(const Measures& m, const SegmentFiles& set, const riff::Tuning& tuning) {
  // 1: chug beats against note beats.
  const bool beats = !m.chugBeats.empty() && !m.noteBeats.empty();
  const double beatDiff = an::median(m.chugBeats) - an::median(m.noteBeats);
  row("chug beats",
      (beats ? fixed(beatDiff) : std::string("-")) + " dB: chug beats " + med(m.chugBeats) + " dB" +
          count(m.chugBeats.size()) + " - note beats " + med(m.noteBeats) + " dB" + count(m.noteBeats.size()),
      verdict("-4..+4 dB", beats && beatDiff >= -4 && beatDiff <= 4));

  // 2: chug fall.
  const double fall = an::median(m.chugFalls);
  row("chug fall", med(m.chugFalls) + " ms to 20 dB under the attack" + count(m.chugFalls.size()),
      verdict("60..130 ms", !m.chugFalls.empty() && fall >= 60 && fall <= 130));
  row("", med(m.chugFallsSmooth) + " ms over 15 ms windows (a 5 ms level ripples on the low E)");

  // 3 and 4: the long-term third octaves of the mono sum.
  const std::vector<an::Band> bands = an::thirdOctaveBands(m.mono);
  const std::vector<double> re = an::reLoudestDb(bands);
  const bool spectrum = m.mono.frames() > 0;
  std::string loudest = "-";
  for (std::size_t i = 0; i < bands.size(); ++i)
    if (spectrum && re[i] == 0) loudest = hz(bands[i].centre);
  const double at80 = bandAt(bands, re, 80), at100 = bandAt(bands, re, 100);
  row("low end",
      "80 Hz " + fixed(at80) + " dB, 100 Hz " + fixed(at100) + " dB re the loudest band (" + loudest + "; " +
          std::to_string(m.mono.frames()) + " frames)",
      verdict("-8 dB or more", spectrum && at80 >= -8 && at100 >= -8));
  const double at6k = bandAt(bands, re, 6300), at8k = bandAt(bands, re, 8000);
  row("air", "6.3 kHz " + fixed(at6k) + " dB, 8 kHz " + fixed(at8k) + " dB re the loudest band",
      verdict("-25..-12 and -35..-20", spectrum && at6k >= -25 && at6k <= -12 && at8k >= -35 && at8k <= -20));
  double fizz = an::kFloorDb;
  std::string fizzBand = "-";
  const double total = m.mono.total();
  for (const an::Band& b : bands) {
    const double db = total > 0 ? an::powerDb(b.power / total) : an::kFloorDb;
    if (b.centre >= 10000 && db >= fizz) {
      fizz = db;
      fizzBand = hz(b.centre);
    }
  }
  row("", fixed(fizz) + " dB re the whole: the loudest band at 10 kHz and above (" + fizzBand + ")",
      verdict("at most -40 dB", spectrum && fizz <= -40));

  // 5: every file stereo, its sides different.
  std::size_t files = 0, differ = 0;
  for (const auto& [name, segment] : set) {
    for (const std::vector<std::int16_t>& take : segment.takes) {
      ++files;
      bool different = false;
      for (std::size_t i = 0; i + 1 < take.size() && !different; i += riff::kChannels)
        different = take[i] != take[i + 1];
      differ += different;
    }
  }
  row("channels",
      std::to_string(differ) + " of " + std::to_string(files) + " files (all stereo, " +
          std::to_string(set.size()) + " segments) have two different sides",
      verdict("all stereo, sides differ", files > 0 && differ == files));

  // 6: correlation, the mono sum, comb notches.
  const double corr = an::median(m.correlations);
  row("correlation",
      med(m.correlations, 2) + " between the sides, " + fixed(kBandLowHz, 0) + " Hz to " +
          fixed(kBandHighHz / 1000, 0) + " kHz over " + std::to_string(m.correlations.size()) + " passes",
      verdict("0.2..0.7", !m.correlations.empty() && corr >= 0.2 && corr <= 0.7));
  const double sumDb = m.sumPower.db();
  const std::vector<an::Band> sumBands = an::fractionalOctaveBands(m.sum, kBandLowHz, kBandHighHz, 12);
  const std::vector<double> ratio =
      an::sumRatioDb(sumBands, an::fractionalOctaveBands(m.left, kBandLowHz, kBandHighHz, 12),
                     an::fractionalOctaveBands(m.right, kBandLowHz, kBandHighHz, 12));
  const std::vector<std::size_t> notched = an::notches(ratio, 6);
  const double middle = an::median(ratio);
  double deepest = 0;
  std::string deepestAt = "-";
  for (std::size_t i = 0; i < ratio.size(); ++i) {
    if (ratio[i] - middle < deepest) {
      deepest = ratio[i] - middle;
      deepestAt = hz(sumBands[i].centre);
    }
  }
  row("", fixed(sumDb) + " dB: the mono sum against the sides' powers",
      verdict("-3 dB or more", sumDb >= -3));
  row("",
      std::to_string(notched.size()) + " of " + std::to_string(ratio.size()) +
          " twelfth-octave bands more than 6 dB under the median sum ratio (deepest " + fixed(deepest) +
          " dB at " + deepestAt + ")",
      verdict("no comb notches", !ratio.empty() && notched.empty()));

  // 7: chugs that begin as another chug of the pass does.
  const auto share = [&](std::size_t n) {
    return m.chugs > 0 ? 100.0 * static_cast<double>(n) / static_cast<double>(m.chugs) : 0.0;
  };
  row("repeats",
      fixed(share(m.repeated)) + " % of chugs start as another of their pass on both sides (left " +
          fixed(share(m.repeatedLeft)) + " %, right " + fixed(share(m.repeatedRight)) + " %)" +
          count(m.chugs),
      verdict("at most 10 %", m.chugs > 0 && share(m.repeated) <= 10));

  // 8: a chug after a power chord inside a beat.
  const double rise = an::median(m.chordChugRises);
  row("chord chug",
      med(m.chordChugRises) + " dB rise of 1.5-6 kHz at a chug after a power chord" +
          count(m.chordChugRises.size()),
      verdict("10 dB or more", !m.chordChugRises.empty() && rise >= 10));

  // 9: the set's bends.
  reportBends(set, tuning);

  // How loud a pass plays at the set's gain, and its crest factor: information, no target.
  row("loudness", med(m.passRms) + " dBFS RMS of a pass's mono sum, crest factor " + med(m.passCrest) +
                      " dB" + count(m.passRms.size()));
}

void report(const Measures& m, const SegmentFiles& set, const riff::Tuning& tuning, long riffs, int at180,
            std::uint64_t seed, const fs::path& folder) {
  std::cout << "measure_tone " << folder.string()
            << (tuning.isEStandard() ? std::string() : " (" + tuning.name() + ")") << ": " << riffs
            << " riffs (" << at180 << " at 180 bpm, " << riffs - at180 << " at 120), seed " << seed
            << "; medians, counts in parentheses\n";

  const bool dips = !m.jointDips.empty() && !m.innerDips.empty();
  row("joint dips",
      "at joints " + med(m.jointDips) + " dB" + count(m.jointDips.size()) + ", inside a segment " +
          med(m.innerDips) + " dB" + count(m.innerDips.size()),
      verdict("joints within 3 dB", dips && an::median(m.jointDips) >= an::median(m.innerDips) - 3));

  const double chug = an::median(m.chugCentroid), note = an::median(m.noteCentroid);
  const bool spectra = !m.chugCentroid.empty() && note > 0;
  row("chugs",
      "centroid " + med(m.chugCentroid, 0) + " Hz vs notes " + med(m.noteCentroid, 0) +
          " Hz: " + (spectra ? fixed(chug / note, 2) : std::string("-")) + " of the notes'",
      verdict("at least 0.40", spectra && chug >= 0.4 * note));
  row("", "above 1 kHz " + med(m.chugAbove) + " dB vs notes " + med(m.noteAbove) + " dB (" +
              std::to_string(m.chugCentroid.size()) + " chugs, " + std::to_string(m.noteCentroid.size()) +
              " notes)");
  row("", "at 60 ms " + med(m.chugDecay) + " dB vs notes " + med(m.noteDecay) + " dB, against the attack");
  if (!m.bassCentroid.empty()) {
    row("bass chugs", "centroid " + med(m.bassCentroid, 0) + " Hz, above 1 kHz " + med(m.bassAbove) +
                          " dB, at 60 ms " + med(m.bassDecay) + " dB" + count(m.bassCentroid.size()));
  }

  // Riffs hold few harmonics, so every harmonic the set's recordings hold is measured too.
  const std::vector<double> setAttacks = harmonicAttacksInSet(set);
  row("harmonics", "attack in the set's segments " + range(setAttacks),
      verdict("within 10 ms",
              !setAttacks.empty() && *std::max_element(setAttacks.begin(), setAttacks.end()) <= 10));
  row("", "attack in the riffs " + range(m.harmonicAttack));

  std::vector<double> peaks;
  std::string loudest;
  double loudestPeak = an::kFloorDb - 1;
  std::size_t clippedCount = 0;
  for (const auto& [name, segment] : set) {
    for (std::size_t t = 0; t < segment.takes.size(); ++t) {
      const double peak = an::peakDbfs(segment.takes[t]);
      peaks.push_back(peak);
      if (peak > loudestPeak) {
        loudestPeak = peak;
        loudest = riff::segmentFileName(name, static_cast<int>(t) + 1);
      }
      if (an::clipped(segment.takes[t])) ++clippedCount;
    }
  }
  row("level",
      "loudest " + fixed(loudestPeak) + " dBFS (" + loudest + "), median " + med(peaks) + " dBFS" +
          count(peaks.size()),
      verdict("loudest -2..-1", loudestPeak >= -2 && loudestPeak <= -1));
  row("", std::to_string(clippedCount) + " files clipped (a sample at -32768 or 32767)",
      verdict("none clipped", clippedCount == 0));

  reportNewRows(m, set, tuning);
}

int runTool(int argc, char** argv) {
  CLI::App app{
      "Measures a sample set's joints, chugs, harmonics, levels, bands and stereo over composed riffs.",
      "measure_tone"};
  fs::path folder, spectrumFile;
  long riffs = 37;
  std::uint64_t seed = 1;
  app.add_option("--samples", folder, "The sample set's folder (required)");
  app.add_option("--riffs", riffs, "Riffs to compose")->check(CLI::Range(1L, 100000L));
  app.add_option("--seed", seed, "Seed of the sliders and the generator, 0 to 2^64 - 1")
      ->check(CLI::Validator([](std::string& text) { return riff::seedProblem(text); }, "", "seed"));
  app.add_option("--spectrum", spectrumFile,
                 "Also write the mono sum's long-term third-octave table to this file");
  std::string tuningText = riff::eStandard().name();
  app.add_option("--tuning", tuningText,
                 "The tuning the set was recorded in (its bends are read at its pitches)");
  if (const std::optional<int> status = riff::tools::parseToolArguments(app, argc, argv)) return *status;
  if (folder.empty()) {
    std::cerr << "measure_tone: --samples is required (see measure_tone --help)\n";
    return 2;
  }
  const riff::TuningResult tuning = riff::parseTuning(tuningText);
  if (!tuning) {
    std::cerr << "measure_tone: " << tuning.problem << "\n";
    return 2;
  }

  std::string error;
  const std::optional<SegmentFiles> set = readSet(folder, error);
  if (!set) {
    std::cerr << "measure_tone: " << error << "\n";
    return 1;
  }
  // The sliders and the generator draw from two sources, as the catalog check does.
  riff::Random sliders(seed), rng(seed + 1);
  riff::Generator generator(rng);
  Measures m;
  int at180 = 0;
  for (long i = 0; i < riffs; ++i) {
    const riff::Riff& composed =
        generator.createNotes(riff::anySliders(sliders), 1 + static_cast<int>(i % 30));
    if (composed.tempo == 180) ++at180;
    const std::optional<Layout> layout = layOut(composed, *set, error);
    if (!layout) {
      std::cerr << "measure_tone: " << error << " (in " << folder.string() << ")\n";
      return 1;
    }
    measureRiff(*layout, m);
  }
  report(m, *set, *tuning.tuning, riffs, at180, seed, folder);
  if (!spectrumFile.empty()) {
    const riff::WriteResult written = riff::writeWholeFile(spectrumFile, spectrumTable(m));
    if (!written.ok()) {
      std::cerr << "measure_tone: cannot write " << spectrumFile.string() << ": " << written.reason() << "\n";
      return 1;
    }
  }
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return riff::runProgramMain("measure_tone", 1, [&] { return runTool(argc, argv); });
}
