// measure_tone: how a sample set sounds where it matters for riffs. Composes riffs over varied
// sliders, lays their segment recordings end to end as playback does, and reports four rows:
//  - the level's dip at joints between two segments against note changes inside a segment,
//    both between two plain fretted notes;
//  - the spectral shape of chugs against fretted notes (first 80 ms), and the chugs' decay;
//  - how long natural harmonics take to reach their full level;
//  - the peak level of every segment recording in the set, and whether any is clipped.
// Each segment's events come from its name, so a half-beat segment of a split beat holds the
// one event it plays, whatever else the riff's beat held.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "analysis/tone.h"
#include "base/files.h"
#include "base/program_main.h"
#include "base/random.h"
#include "generator/generator.h"
#include "instrument/segment.h"
#include "render/wav.h"
#include "tool_arguments.h"

namespace fs = std::filesystem;
namespace an = riff::analysis;

namespace {

// A set's segment recordings by name, as bare samples.
using SegmentFiles = std::map<std::string, std::vector<std::int16_t>>;

// Reads every file NAME.wav of `folder` whose NAME is a segment name and whose size is the one
// the name stands for. Nothing when the folder cannot be listed, a segment file cannot be read
// or has the wrong size (the reason in `error`).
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
    const std::string name = entry.path().stem().string();
    const std::optional<riff::SegmentRecipe> recipe = riff::parseSegmentName(name);
    if (!recipe) continue;  // genericheader.wav and anything else that is no segment
    const std::optional<std::string> bytes = riff::readWholeFile(entry.path());
    if (!bytes) {
      error = "cannot read " + entry.path().string();
      return std::nullopt;
    }
    if (bytes->size() != static_cast<std::size_t>(recipe->samples()) * 2) {
      error = entry.path().string() + " holds " + std::to_string(bytes->size()) + " bytes, not the " +
              std::to_string(recipe->samples() * 2) + " its name stands for";
      return std::nullopt;
    }
    files.emplace(name, riff::segmentSamples(*bytes));
  }
  if (files.empty()) {
    error = folder.string() + " holds no segment recordings";
    return std::nullopt;
  }
  return files;
}

// One event of a laid-out riff: its code, its samples [start, end), the segment it sounds in.
struct PlacedEvent {
  riff::Code code;
  std::size_t start, end;
  std::size_t segment;
};

// A riff's rendering, one pass, with where each event falls.
struct Layout {
  std::vector<float> x;
  std::vector<PlacedEvent> events;
};

// Lays the riff's segments end to end; nothing (with the missing name in `error`) when the set
// lacks one.
std::optional<Layout> layOut(const riff::Riff& riff, const SegmentFiles& set, std::string& error) {
  Layout out;
  const std::vector<riff::SegmentUse> plan = riff::segmentPlan(riff);
  for (std::size_t s = 0; s < plan.size(); ++s) {
    const auto file = set.find(plan[s].name);
    if (file == set.end()) {
      error = "the set lacks segment " + plan[s].name;
      return std::nullopt;
    }
    const riff::SegmentRecipe recipe = *riff::parseSegmentName(plan[s].name);  // parsed when read
    const std::size_t origin = out.x.size();
    int at = 0;
    for (const riff::SegmentEvent& e : recipe.events) {
      const auto start = origin + static_cast<std::size_t>(riff::samplesFor(recipe.tempo, at));
      at += e.duration;
      const auto end = origin + static_cast<std::size_t>(riff::samplesFor(recipe.tempo, at));
      out.events.push_back({e.code, start, end, s});
    }
    const std::vector<float> samples = an::toFloat(file->second);
    out.x.insert(out.x.end(), samples.begin(), samples.end());
  }
  return out;
}

// What the riffs' events measured.
struct Measures {
  std::vector<double> jointDips, innerDips;
  std::vector<double> chugCentroid, chugAbove, chugDecay;
  std::vector<double> bassCentroid, bassAbove, bassDecay;
  std::vector<double> noteCentroid, noteAbove, noteDecay;
  std::vector<double> harmonicAttack;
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

std::span<const float> attackSpan(std::span<const float> x, std::size_t start, std::size_t end) {
  const std::size_t margin = an::samplesIn(kLooseMs);
  if (end - start > 2 * margin) end -= margin;
  end = std::min(end, start + an::samplesIn(kAttackWindowMs));
  return x.subspan(start, end - start);
}

void measureRiff(const Layout& r, Measures& m) {
  const std::span<const float> x(r.x);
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
}

std::string fixed(double v, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string med(const std::vector<double>& v, int decimals = 1) {
  return v.empty() ? std::string("-") : fixed(an::median(v), decimals);
}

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
  return fixed(*low) + ".." + fixed(*high) + " ms, median " + med(v) + " (" + std::to_string(v.size()) + ")";
}

// The attack times of every harmonic the set's recordings hold, each over its own event.
std::vector<double> harmonicAttacksInSet(const SegmentFiles& set) {
  std::vector<double> attacks;
  for (const auto& [name, samples] : set) {
    const riff::SegmentRecipe recipe = *riff::parseSegmentName(name);
    int at = 0;
    for (const riff::SegmentEvent& e : recipe.events) {
      const auto start = static_cast<std::size_t>(riff::samplesFor(recipe.tempo, at));
      at += e.duration;
      if (!riff::isHarmonic(e.code)) continue;
      const auto end = static_cast<std::size_t>(riff::samplesFor(recipe.tempo, at));
      const std::vector<float> all = an::toFloat(samples);
      attacks.push_back(an::attackMs(attackSpan(all, start, end), 3));
    }
  }
  return attacks;
}

void report(const Measures& m, const SegmentFiles& set, long riffs, int at180, std::uint64_t seed,
            const fs::path& folder) {
  std::cout << "measure_tone " << folder.string() << ": " << riffs << " riffs (" << at180 << " at 180 bpm, "
            << riffs - at180 << " at 120), seed " << seed << "; medians, counts in parentheses\n";

  const bool dips = !m.jointDips.empty() && !m.innerDips.empty();
  row("joint dips",
      "at joints " + med(m.jointDips) + " dB (" + std::to_string(m.jointDips.size()) +
          "), inside a segment " + med(m.innerDips) + " dB (" + std::to_string(m.innerDips.size()) + ")",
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
  row("", "at 60 ms " + med(m.chugDecay) + " dB vs notes " + med(m.noteDecay) + " dB, against the attack",
      verdict("chugs 20 dB down", !m.chugDecay.empty() && an::median(m.chugDecay) <= -20));
  if (!m.bassCentroid.empty()) {
    row("bass chugs", "centroid " + med(m.bassCentroid, 0) + " Hz, above 1 kHz " + med(m.bassAbove) +
                          " dB, at 60 ms " + med(m.bassDecay) + " dB (" +
                          std::to_string(m.bassCentroid.size()) + ")");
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
  for (const auto& [name, samples] : set) {
    const double peak = an::peakDbfs(samples);
    peaks.push_back(peak);
    if (peak > loudestPeak) {
      loudestPeak = peak;
      loudest = name;
    }
    if (an::clipped(samples)) ++clippedCount;
  }
  row("level",
      "loudest " + fixed(loudestPeak) + " dBFS (" + loudest + "), median " + med(peaks) + " dBFS (" +
          std::to_string(set.size()) + ")",
      verdict("loudest -2..-1", loudestPeak >= -2 && loudestPeak <= -1));
  row("", std::to_string(clippedCount) + " segments clipped (a sample at -32768 or 32767)",
      verdict("none clipped", clippedCount == 0));
}

int runTool(int argc, char** argv) {
  CLI::App app{"Measures a sample set's joints, chugs, harmonics and levels over composed riffs.",
               "measure_tone"};
  fs::path folder;
  long riffs = 37;
  std::uint64_t seed = 1;
  app.add_option("--samples", folder, "The sample set's folder (required)");
  app.add_option("--riffs", riffs, "Riffs to compose")->check(CLI::Range(1L, 100000L));
  app.add_option("--seed", seed, "Seed of the sliders and the generator, 0 to 2^64 - 1")
      ->check(CLI::Validator([](std::string& text) { return riff::seedProblem(text); }, "", "seed"));
  if (const std::optional<int> status = riff::tools::parseToolArguments(app, argc, argv)) return *status;
  if (folder.empty()) {
    std::cerr << "measure_tone: --samples is required (see measure_tone --help)\n";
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
  report(m, *set, riffs, at180, seed, folder);
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return riff::runProgramMain("measure_tone", 1, [&] { return runTool(argc, argv); });
}
