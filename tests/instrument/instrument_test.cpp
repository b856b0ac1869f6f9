#include "instrument/instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace riff {
namespace {

// The small General MIDI SoundFont keeps these tests fast.
const std::filesystem::path kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

using Samples = std::vector<std::int16_t>;

SegmentRecipe spec(const std::string& name) {
  const std::optional<SegmentRecipe> parsed = parseSegmentName(name);
  if (!parsed) ADD_FAILURE() << "bad segment name " << name;
  return parsed.value_or(SegmentRecipe{});
}

int samplesAt(double ms) { return static_cast<int>(ms * kSampleRate / 1000.0); }

double rms(const Samples& s, int from = 0, int to = -1) {
  if (to < 0) to = static_cast<int>(s.size());
  double sum = 0;
  for (int i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / (to - from)) : 0.0;
}

double rmsMs(const Samples& s, double fromMs, double toMs) {
  return rms(s, samplesAt(fromMs), samplesAt(toMs));
}

// Every performance of a segment (two sides of two takes).
constexpr Performance kPerformances[] = {{1, 0}, {1, 1}, {2, 0}, {2, 1}};

// The player's hands, read from the plan of a segment before any sound is made: down strokes
// at full velocity and up strokes 12 lighter (on the second and fourth sixteenth of a beat, on
// the off-beat eighth), the bar's first pick 10 harder; each performance wanders a little from
// that, its own way.
TEST(PlayerHands, UpStrokesAreLighterThanTheDownStrokesBetweenThem) {
  const struct {
    const char* name;
    std::vector<int> velocities;
  } cases[] = {
      {"120_64_25_64_25_64_25_64_25", {100, 88, 100, 88}},
      {"180_64_50_64_50", {100, 88}},
      {"120_52_25_52_25_52_25_52_25_3", {122, 110, 122, 110}},
      {"120_52_25_52_25_52_25_52_25_1", {127, 110, 122, 110}},  // the accent, held at 127
      {"120_52_50_64_25_64_25", {122, 100, 88}},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<int>> performed;
    for (const Performance p : kPerformances) {
      std::vector<int> velocities;
      for (const PlannedAttack& a : plannedAttacks(spec(c.name), p)) velocities.push_back(a.velocity);
      ASSERT_EQ(velocities.size(), c.velocities.size()) << c.name;
      for (std::size_t i = 0; i < velocities.size(); ++i) {
        EXPECT_LE(std::abs(velocities[i] - c.velocities[i]), kVelocitySpread) << c.name << " attack " << i;
        EXPECT_LE(velocities[i], 127);
      }
      performed.push_back(velocities);
    }
    // Not one performance copied four times.
    EXPECT_NE(std::count(performed.begin(), performed.end(), performed.front()), 4) << c.name;
  }
}

// After the amplifier: a chug's body sits 2 dB under a note, its pick attack 11 dB above that for
// 15 ms, giving way to the body by 30 ms; the hand lets the string ring 30 to 45 ms (each
// performance its own), then it falls 220 dB a second to a floor of -50 dB. A muted hit sounds
// 40 ms and is cut over the next 12 ms; a rest is silent.
TEST(PlayerHands, TheMutingHandLetsAChugRingThenFallsAndCutsAMutedHit) {
  const auto db = [](double d) { return std::pow(10.0, d / 20.0); };
  const struct {
    const char* name;
    double ms;
    double low, high;
  } cases[] = {
      {"120_52_100", 2.0, db(8.9), db(9.1)},
      {"120_52_100", 14.0, db(8.9), db(9.1)},
      {"120_52_100", 22.5, db(3.4), db(3.6)},
      {"120_52_100", 29.5, db(-1.9), db(-1.6)},
      {"120_52_100", 30.0, db(-2.1), db(-1.9)},
      {"120_52_100", 100.0, db(-2 - 220 * 0.070), db(-2 - 220 * 0.055)},
      {"120_52_100", 300.0, db(-52.1), db(-51.9)},
      {"120_m_100", 2.0, 0.99, 1.01},
      {"120_m_100", 39.0, 0.99, 1.01},
      {"120_m_100", 46.0, 0.49, 0.51},
      {"120_m_100", 53.0, 0.0, 0.0},
      {"120_m_100", 400.0, 0.0, 0.0},
      {"120_r_100", 100.0, 0.0, 0.0},
  };
  std::vector<float> at100;
  for (const Performance p : kPerformances) {
    for (const auto& c : cases) {
      const std::vector<float> gains = plannedMuteGains(spec(c.name), p);
      ASSERT_LT(samplesAt(c.ms), static_cast<int>(gains.size())) << c.name;
      const float g = gains[static_cast<std::size_t>(samplesAt(c.ms))];
      EXPECT_GE(g, c.low) << c.name << " at " << c.ms << " ms";
      EXPECT_LE(g, c.high) << c.name << " at " << c.ms << " ms";
    }
    at100.push_back(plannedMuteGains(spec("120_52_100"), p)[static_cast<std::size_t>(samplesAt(100))]);
  }
  // The hand rings each performance's chug its own time.
  EXPECT_GT(*std::max_element(at100.begin(), at100.end()),
            1.2f * *std::min_element(at100.begin(), at100.end()));
}

// The fundamental of the stretch [fromMs, toMs): the shortest lag whose normalised
// autocorrelation comes close to the best one (so a lag of two periods never wins), refined
// between neighbouring lags.
double fundamental(const Samples& s, double fromMs, double toMs) {
  const int from = samplesAt(fromMs);
  const int window = samplesAt(toMs) - from;
  const int minLag = kSampleRate / 1000;
  const int maxLag = kSampleRate / 60;
  std::vector<double> r(maxLag + 2, 0.0);
  double best = 0;
  for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
    double num = 0, a = 0, b = 0;
    for (int i = from; i < from + window; ++i) {
      num += static_cast<double>(s[i]) * s[i + lag];
      a += static_cast<double>(s[i]) * s[i];
      b += static_cast<double>(s[i + lag]) * s[i + lag];
    }
    r[lag] = num / std::sqrt(a * b + 1e-9);
    if (lag >= minLag && lag <= maxLag) best = std::max(best, r[lag]);
  }
  for (int lag = minLag; lag <= maxLag; ++lag) {
    if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double denominator = r[lag - 1] - 2 * r[lag] + r[lag + 1];
      const double shift = denominator != 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / denominator : 0.0;
      return kSampleRate / (lag + shift);
    }
  }
  return 0;
}

// On each tuning the guitar plays what its tab shows: a chug its open low string, a note and a
// bend moved by the tuning's distance, a muted hit its three lowest open strings, a power chord on
// the low string the shape the tuning gives it (on a drop tuning the one-finger shape, octave
// and all), a natural harmonic the partial of the string it stays on.
TEST(TuningPlan, EveryAttackIsAKeyTheTuningsTabShows) {
  const struct {
    const char* segment;
    std::vector<int> e, dStandard, dropC, seven, eight;
  } cases[] = {
      {"120_52_100", {40}, {38}, {36}, {35}, {30}},
      {"120_64_100", {52}, {50}, {48}, {47}, {42}},
      {"120_164_100", {52}, {50}, {48}, {47}, {42}},
      {"120_m_100", {40, 45, 50}, {38, 43, 48}, {36, 43, 48}, {35, 40, 45}, {30, 35, 40}},
      {"120_252_100", {40, 47}, {38, 45}, {36, 43, 48}, {35, 42}, {30, 37}},
      {"120_255_100", {43, 50}, {41, 48}, {39, 46, 51}, {38, 45}, {33, 40}},
      // Fret 3 of the A string: two octaves and a fifth over the string it is on.
      {"120_360_100", {76}, {74}, {74}, {71}, {66}},
      // Hammered: one attack, the rise on the wheel.
      {"120_64_25_66_25_64_50", {52}, {50}, {48}, {47}, {42}},
  };
  for (const auto& c : cases) {
    const std::pair<const char*, const std::vector<int>*> tunings[] = {{"e-standard", &c.e},
                                                                       {"d-standard", &c.dStandard},
                                                                       {"drop-c", &c.dropC},
                                                                       {"7-string", &c.seven},
                                                                       {"8-string", &c.eight}};
    for (const auto& [name, expected] : tunings) {
      const Tuning tuning = *parseTuning(name).tuning;
      std::vector<int> keys;
      for (const PlannedAttack& a : plannedAttacks(spec(c.segment), {1, 0}, tuning)) keys.push_back(a.key);
      EXPECT_EQ(keys, *expected) << c.segment << " on " << name;
    }
  }
  // The one-finger shape's fifth and octave are struck alike, a little softer than its root.
  const std::vector<PlannedAttack> chord =
      plannedAttacks(spec("120_252_100"), {1, 0}, *parseTuning("drop-c").tuning);
  ASSERT_EQ(chord.size(), 3u);
  EXPECT_EQ(chord[1].velocity, chord[0].velocity - 6);
  EXPECT_EQ(chord[2].velocity, chord[1].velocity);
}

// MIDI key to frequency.
double hz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// The amplitude of the stretch [fromMs, toMs) at one frequency: a Hann-windowed DFT at that
// frequency, so neighbouring partials a few hertz away do not leak into it.
double amplitudeAt(const Samples& s, double fromMs, double toMs, double frequency) {
  const int from = samplesAt(fromMs);
  const int n = samplesAt(toMs) - from;
  const double w = 2 * std::numbers::pi * frequency / kSampleRate;
  double re = 0, im = 0;
  for (int i = 0; i < n; ++i) {
    const double windowed = s[from + i] * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1)));
    re += windowed * std::cos(w * i);
    im -= windowed * std::sin(w * i);
  }
  return std::sqrt(re * re + im * im) / n;
}

// The key whose frequency carries the most energy over [fromMs, toMs): the pitch a bright,
// nearly pure tone is heard at.
int loudestKey(const Samples& s, double fromMs, double toMs) {
  int loudest = 0;
  double most = -1;
  for (int key = 28; key <= 108; ++key) {
    const double a = amplitudeAt(s, fromMs, toMs, hz(key));
    if (a > most) {
      most = a;
      loudest = key;
    }
  }
  return loudest;
}

// The left side of take 1 as the set stores it: 16-bit samples at the set's gain.
Samples record(Instrument& instrument, const std::string& name) {
  return toPcm(instrument.record(spec(name)), kDefaultSetGain);
}

class InstrumentTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { instrument_ = new Instrument(kSoundFont); }
  static void TearDownTestSuite() {
    delete instrument_;
    instrument_ = nullptr;
  }
  static Samples render(const std::string& name) { return record(*instrument_, name); }
  // The guitar's signal before the amplifier, whose distortion adds partials of its own.
  static Samples pickup(const std::string& name, Performance p = {1, 0}) {
    return toPcm(instrument_->recordPickup(spec(name), p), 1.0);
  }
  static Instrument* instrument_;
};

Instrument* InstrumentTest::instrument_ = nullptr;

TEST_F(InstrumentTest, RecordingsLastExactlyTheirLengthAndStartAndEndAtSilence) {
  const struct {
    const char* name;
    std::size_t samples;
  } cases[] = {
      {"120_52_25_52_25_52_25_52_25_3", 22050},
      {"180_52_25_52_25_52_25_52_25_1", 14700},
      {"120_64_50", 11025},
      {"180_64_50", 7350},
      {"120_60_66", 14553},
      {"180_60_66", 9702},
      {"120_62_66_64_68", 29547},
      {"180_62_66_64_68", 19698},
      {"120_164_100", 22050},
      {"180_52_17_52_17_52_17_52_17_52_17_52_15_4", 14700},
      {"120_r_50_52_50_2", 22050},
      {"180_264_50_52_50", 14700},
      {"120_m_50_366_50", 22050},
      {"180_64_25_66_25_64_50_1", 14700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples s = render(c.name);
    ASSERT_EQ(s.size(), c.samples);
    EXPECT_LE(std::abs(s.front()), 2);
    EXPECT_LE(std::abs(s.back()), 2);
    // The fades are ramps, not steps: the samples next to either end stay near silence.
    EXPECT_LE(std::abs(s[1]), 1600);
    EXPECT_LE(std::abs(s[s.size() - 2]), 1600);
  }
}

TEST_F(InstrumentTest, TheSameSegmentGivesTheSameBytesWhateverCameBefore) {
  const std::string names[] = {"120_264_100_1",   "180_52_25_52_25_52_25_52_25_1",
                               "120_164_100",     "120_64_25_66_25_64_50_3",
                               "180_m_50_355_50", "120_453_50_457_50"};
  std::vector<Samples> first;
  for (const std::string& name : names) first.push_back(render(name));
  // Again, in reverse, so that each follows different segments, then from a fresh instrument.
  for (int i = static_cast<int>(std::size(names)) - 1; i >= 0; --i) {
    EXPECT_EQ(render(names[i]), first[i]) << names[i];
  }
  Instrument other(kSoundFont);
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(record(other, names[i]), first[i]) << names[i];
}

// A take is two performances, each the same every time; the sides differ, and so do the takes.
TEST_F(InstrumentTest, ATakeGivesTheSameBytesEveryTimeAndItsSidesAndTakesDiffer) {
  for (const char* name : {"180_52_25_52_25_52_25_52_25_1", "120_260_50_52_50", "120_164_100"}) {
    SCOPED_TRACE(name);
    const SegmentRecipe recipe = spec(name);
    std::vector<Samples> takes;
    for (int take = 1; take <= takesOf(recipe); ++take) {
      const StereoRecording r = instrument_->recordTake(recipe, take);
      ASSERT_EQ(r.left.size(), static_cast<std::size_t>(recipe.samples()));
      ASSERT_EQ(r.right.size(), r.left.size());
      EXPECT_NE(toPcm(r.left, kDefaultSetGain), toPcm(r.right, kDefaultSetGain));
      takes.push_back(toPcm(r, kDefaultSetGain));
      EXPECT_EQ(toPcm(instrument_->recordTake(recipe, take), kDefaultSetGain), takes.back());
      // The left side of take 1 is what the mono recording was.
      if (take == 1) {
        EXPECT_EQ(toPcm(r.left, kDefaultSetGain), render(name));  // a take's left side alone
      }
    }
    if (takes.size() == 2) {
      EXPECT_NE(takes[0], takes[1]);
    }
  }
}

TEST_F(InstrumentTest, InstrumentsOnSeparateThreadsRenderTheSameAsOne) {
  const std::vector<std::string> names = {"120_260_50_52_50", "180_m_50_64_50", "120_355_100_1",
                                          "180_52_17_52_17_52_17_52_17_52_17_52_15"};
  std::vector<Samples> expected;
  for (const std::string& name : names) expected.push_back(render(name));
  std::vector<Samples> results[2];
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&names, &result] {
      Instrument own(kSoundFont);
      for (int round = 0; round < 3; ++round) {
        for (const std::string& name : names) result.push_back(record(own, name));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& result : results) {
    ASSERT_EQ(result.size(), 3 * names.size());
    for (std::size_t i = 0; i < result.size(); ++i) EXPECT_EQ(result[i], expected[i % names.size()]) << i;
  }
}

TEST_F(InstrumentTest, RestsAreSilentEvenRightAfterALoudSegment) {
  render("120_264_100_1");
  render("120_355_100");  // harmonics ring the longest
  const Samples rest = render("120_r_100");
  EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](std::int16_t v) { return v == 0; }));

  // A chug after a rest starts on time (on the block grid, loosened by a block at most): nothing
  // before it, and it is heard after it.
  const Samples late = render("120_r_50_52_50_2");
  const int onset = static_cast<int>(
      std::find_if(late.begin(), late.end(), [](std::int16_t v) { return v != 0; }) - late.begin());
  EXPECT_NEAR(onset, 11025, 32 + 64 + 1);
  EXPECT_GT(rms(late, 11025, 22050), 150);
}

TEST_F(InstrumentTest, EverySoundIsAudibleAndAPowerChordOutweighsItsRoot) {
  const char* sounding[] = {"120_64_100",  "120_52_100",  "120_454_100", "120_264_100", "120_164_100",
                            "120_355_100", "120_360_100", "120_366_100", "120_m_100",   "180_88_50"};
  for (const char* name : sounding) EXPECT_GT(rms(render(name)), 150) << name;
  EXPECT_GT(rms(pickup("120_260_100")), 1.2 * rms(pickup("120_60_100")));
}

TEST_F(InstrumentTest, ChugsAndMutedHitsDieAwayLongBeforeANoteDoes) {
  // Over a quarter at 120 (500 ms), against the attack (10-110 ms): a palm-muted string has
  // mostly died away by 200-300 ms and is cut before the last fifth; a note rings on.
  const auto share = [](const Samples& s, double fromMs) {
    return rmsMs(s, fromMs, fromMs + 100) / rmsMs(s, 10, 110);
  };
  for (const char* name : {"120_52_100", "120_455_100", "120_m_100"}) {
    const Samples s = render(name);
    EXPECT_LT(share(s, 200), 0.3) << name;
    EXPECT_LT(share(s, 380), 0.05) << name;
  }
  EXPECT_GT(share(render("120_64_100"), 200), 0.6);
}

TEST_F(InstrumentTest, NotesSoundAnOctaveBelowTheirCodeAndBendsRiseAQuarterTone) {
  const double quarterTone = std::pow(2.0, 1.0 / 24.0);
  const struct {
    const char* name;
    double fromMs, toMs;
    double expectedHz;
  } cases[] = {
      {"120_64_100", 40, 110, hz(52)},
      {"120_64_100", 300, 400, hz(52)},
      {"120_76_100", 40, 110, hz(64)},
      // The bend sets off at the written pitch and holds a quarter tone up from mid-note.
      {"120_164_100", 20, 45, hz(52)},
      {"120_164_100", 250, 400, hz(52) * quarterTone},
      // Hammer-on and pull-off: low, high, low.
      {"120_64_25_66_25_64_50", 40, 110, hz(52)},
      {"120_64_25_66_25_64_50", 150, 240, hz(54)},
      {"120_64_25_66_25_64_50", 280, 400, hz(52)},
      // The widest rise a figure takes, three semitones: 2^(3/12) times the low note.
      {"120_64_25_67_25_64_50", 40, 110, hz(52)},
      {"120_64_25_67_25_64_50", 150, 240, hz(55)},
      {"120_64_25_67_25_64_50", 280, 400, hz(52)},
  };
  for (const auto& c : cases) {
    const double f = fundamental(render(c.name), c.fromMs, c.toMs);
    // Within a sixth of a semitone.
    EXPECT_NEAR(std::log2(f / c.expectedHz) * 12, 0.0, 0.17) << c.name << " at " << c.fromMs << " ms: " << f;
  }
}

TEST_F(InstrumentTest, HarmonicsRingAtTheirNaturalPitch) {
  const struct {
    const char* name;
    int key;
  } cases[] = {
      {"120_355_100", 71},  // fret 3 of low E: B4
      {"120_360_100", 76},  // fret 3 of A: E5
      {"180_366_100", 78},  // fret 4 of D: F#5
  };
  // The strongest partial is the harmonic's pitch, or an octave above it where a SoundFont's
  // harmonics sample is brighter still (FluidR3_GM's is, on the low E string).
  for (const auto& c : cases) {
    const int loudest = loudestKey(pickup(c.name), 60, 280);
    EXPECT_TRUE(loudest == c.key || loudest == c.key + 12) << c.name << ": " << loudest;
  }
}

TEST_F(InstrumentTest, RisesOfOneToThreeSemitonesAreHammeredAndWiderOnesPicked) {
  // A pick attack on the second note (at 125 ms) lifts the level above that of the first note
  // just before it, in every performance (an up stroke, lighter, and a few velocities either
  // way); hammered on, the string just goes on sounding and dying away.
  const auto lift = [](const Samples& s) {
    double peak = 0;
    for (double ms = 125; ms < 200; ms += 10) peak = std::max(peak, rmsMs(s, ms, ms + 10));
    return peak / rmsMs(s, 100, 120);
  };
  const struct {
    const char* name;
    bool hammered;
  } cases[] = {
      {"120_64_25_65_25_64_50", true},
      {"120_64_25_66_25_64_50", true},
      {"120_64_25_67_25_64_50", true},
      {"120_64_25_68_25_64_50", false},        // four semitones: three picked notes
      {"120_64_25_66_25_64_25_64_25", false},  // not the sixteenth, sixteenth, eighth figure
  };
  for (const auto& c : cases) {
    std::vector<double> lifts;
    for (const Performance p : kPerformances) lifts.push_back(lift(pickup(c.name, p)));
    const double l = c.hammered ? *std::max_element(lifts.begin(), lifts.end())
                                : *std::min_element(lifts.begin(), lifts.end());
    if (c.hammered) {
      EXPECT_LT(l, 1.0) << c.name;
    } else {
      EXPECT_GT(l, 1.04) << c.name;
    }
  }
}

TEST_F(InstrumentTest, APowerChordSoundsItsRootAndTheFifthAbove) {
  // Over the body of a quarter the chord holds energy at its root and at the fifth (seven
  // semitones, 1.5 times the root's frequency), and next to none at the fourth (five semitones,
  // 1.335 times), where a chord built on the wrong interval would put it. The plain note on the
  // same root shows that the fifth is the chord's and not a partial of the note. (The octave
  // is left out: it shares its frequency with the root's second partial, and the two add or
  // cancel depending on their phases.)
  for (int written : {52, 57, 64, 69, 76}) {
    SCOPED_TRACE("root " + std::to_string(written));
    const Samples chord = pickup("120_" + std::to_string(200 + written) + "_100");
    const Samples note = pickup("120_" + std::to_string(written) + "_100");
    const int root = written - 12;  // sounding key
    const auto at = [](const Samples& s, int key) { return amplitudeAt(s, 50, 400, hz(key)); };
    EXPECT_GT(at(chord, root), 10);
    EXPECT_GT(at(chord, root + 7), 10);
    EXPECT_GT(at(chord, root + 7), 10 * at(chord, root + 5));
    EXPECT_LT(at(note, root + 7), 0.1 * at(chord, root + 7));
  }
}

TEST(InstrumentOnATuning, TheOneFingerDropShapeAddsTheOctaveOverItsFifth) {
  // G on the low string of drop C and of C standard: the same root (D#2) and fifth, struck alike,
  // but drop C plays the one-finger shape with the octave on the string above (C standard's
  // fourth string is no octave over its low string: its chord is the two notes). What drop C's
  // pickup has over C standard's is that octave, D#3: the root's second partial, which the two
  // chords share, is no measure of it, since the octave adds to it or cancels it by its phase.
  const auto pickupOn = [](const char* tuning) {
    return Instrument(kSoundFont, *parseTuning(tuning).tuning).recordPickup(spec("120_255_100"));
  };
  const std::vector<float> dropC = pickupOn("drop-c"), cStandard = pickupOn("c-standard");
  ASSERT_EQ(dropC.size(), cStandard.size());
  Samples chord(dropC.size()), added(dropC.size());
  for (std::size_t i = 0; i < dropC.size(); ++i) {
    chord[i] = static_cast<std::int16_t>(std::lround(dropC[i] * 32767.0f));
    added[i] = static_cast<std::int16_t>(std::lround((dropC[i] - cStandard[i]) * 32767.0f));
  }
  const auto at = [](const Samples& s, int key) { return amplitudeAt(s, 50, 400, hz(key)); };
  EXPECT_GT(at(added, 51), 10);
  EXPECT_GT(at(added, 51), 10 * at(added, 39));
  EXPECT_GT(at(added, 51), 10 * at(added, 46));
  EXPECT_GT(rms(added), 0.2 * rms(chord));
}

TEST_F(InstrumentTest, ARecordedSegmentsBytesReadBackAsItsSamples) {
  const Samples samples = render("120_264_50_64_25_67_25_1");
  const std::string bytes = segmentBytes(samples);
  ASSERT_EQ(bytes.size(), 2 * samples.size());
  Samples back(samples.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    const auto low = static_cast<unsigned char>(bytes[2 * i]);
    const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
    back[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | high << 8));
  }
  EXPECT_EQ(back, samples);
  EXPECT_EQ(segmentSamples(bytes), samples);
  // The recording has samples whose two bytes differ, so a swapped byte order would show.
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    return (u & 0xFF) != (u >> 8);
  }));
}

TEST(SegmentBytes, SamplesAreSixteenBitLittleEndianInOrder) {
  const Samples samples = {0, 1, -1, 0x1234, -2, 32767, -32768, 256};
  const std::string expected("\x00\x00\x01\x00\xff\xff\x34\x12\xfe\xff\xff\x7f\x00\x80\x00\x01", 16);
  EXPECT_EQ(segmentBytes(samples), expected);
  EXPECT_EQ(segmentBytes({}), "");
}

TEST(InstrumentSoundFont, AMissingOrUnreadableSoundFontIsReportedByName) {
  const std::filesystem::path missing = "/nonexistent/riffgen/missing.sf2";
  const std::filesystem::path junk = std::filesystem::temp_directory_path() / "riffgen_not_a_soundfont.sf2";
  std::ofstream(junk) << "this is not a SoundFont";
  testing::internal::CaptureStderr();
  for (const std::filesystem::path& path : {missing, junk}) {
    try {
      Instrument instrument(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const InstrumentError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
    }
  }
  // FluidSynth's complaints end up in the exception, not on the terminal.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::filesystem::remove(junk);
}

TEST(InstrumentSoundFont, TheDefaultIsTheConfiguredFileElseAnInstalledGeneralMidiFont) {
  // Puts the caller's setting back however the test ends.
  struct KeepSetting {
    const char* saved = std::getenv("RIFFGEN_SOUNDFONT");
    const std::optional<std::string> value = saved ? std::optional<std::string>(saved) : std::nullopt;
    ~KeepSetting() {
      if (value) {
        setenv("RIFFGEN_SOUNDFONT", value->c_str(), 1);
      } else {
        unsetenv("RIFFGEN_SOUNDFONT");
      }
    }
  } keep;

  setenv("RIFFGEN_SOUNDFONT", "/somewhere/else/mine.sf2", 1);
  EXPECT_EQ(defaultSoundFont(), std::filesystem::path("/somewhere/else/mine.sf2"));

  unsetenv("RIFFGEN_SOUNDFONT");
  const std::optional<std::filesystem::path> found = defaultSoundFont();
  ASSERT_TRUE(found.has_value());  // TimGM6mb, which the other tests use, is one of them
  EXPECT_TRUE(std::filesystem::exists(*found));
  EXPECT_EQ(found->parent_path(), "/usr/share/sounds/sf2");
  if (std::filesystem::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2")) {
    EXPECT_EQ(found->filename(), "FluidR3_GM.sf2");  // the best of them comes first
  }
}

}  // namespace
}  // namespace riff
