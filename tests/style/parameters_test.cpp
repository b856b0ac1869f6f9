/*
 * Checks the weight graphs in paramData and the parameter records that generateParams makes from
 * them. The GraphCollection tests read weights straight from the tables through
 * getAverageFromTable, so no random draw is involved and they hold exactly or within rounding. The
 * GenerateParams tests draw thousands of records from fixed seeds, then either count how often a
 * property holds or assert relations between the fields of each record. In those runs one Param
 * and one FillTempo label are passed into call after call, so a field left over from the previous
 * record would show up as a broken relation.
 */
#include "style/parameters.h"

#include <array>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "style/data_graphs.h"

namespace riff {
namespace {

namespace g = paramData;

// Reads each option's graph at one slider position. Slot k of the result is the weight of
// family.outputData[k], and share relies on that pairing.
template <class T, std::size_t N>
std::array<double, N> weightsAt(const Family<T, N>& family, double position) {
  std::array<double, N> w{};
  for (std::size_t k = 0; k < N; ++k) w[k] = getAverageFromTable(family.inputData[k], position);
  return w;
}

// Share of the family's weight on the options `pick` gives a factor for.
template <class T, std::size_t N, class F>
double share(const Family<T, N>& family, double position, F&& factor) {
  // Dividing by the total makes the result independent of how large the weights are: weights 30
  // and 10 with factors 1 and 0.5 give (30 + 5) / 40 = 0.875. The total must not be zero, which
  // EveryFamilyHasADrawAtEveryWholePosition establishes for whole positions.
  const auto w = weightsAt(family, position);
  double part = 0, all = 0;
  for (std::size_t k = 0; k < N; ++k) {
    part += w[k] * factor(family.outputData[k]);
    all += w[k];
  }
  return part / all;
}

// A weighted draw needs a positive total and no negative weight. The sign is checked per option
// because a negative weight could hide behind larger ones in the total. EXPECT rather than ASSERT
// lets one run report every bad position.
template <class T, std::size_t N>
void expectDrawableEverywhere(const Family<T, N>& family, const char* name) {
  for (int position = 0; position <= 100; ++position) {
    const auto w = weightsAt(family, position);
    EXPECT_GE(weightTotal(w), 1) << name << " at " << position;
    for (double v : w) EXPECT_GE(v, 0) << name << " at " << position;
  }
}

TEST(GraphCollection, EveryFamilyHasADrawAtEveryWholePosition) {
  expectDrawableEverywhere(g::manMi, "manMi");
  expectDrawableEverywhere(g::paradigm, "paradigm");
  expectDrawableEverywhere(g::rhythm, "rhythm");
  expectDrawableEverywhere(g::extras, "extras");
  expectDrawableEverywhere(g::fillType, "fillType");
  expectDrawableEverywhere(g::fillScale, "fillScale");
  expectDrawableEverywhere(g::syncopation, "syncopation");
  expectDrawableEverywhere(g::algorithm, "algorithm");
  expectDrawableEverywhere(g::scales, "scales");
  expectDrawableEverywhere(g::daughter, "daughter");
  for (int position = 0; position <= 100; ++position) {
    // The chug graphs are four separate tables rather than a Family, so their total is added up
    // here. Only the sum is checked, not the sign of each graph.
    const double sum = getAverageFromTable(g::chugTexture::cc, position) +
                       getAverageFromTable(g::chugTexture::nn, position) +
                       getAverageFromTable(g::chugTexture::nc, position) +
                       getAverageFromTable(g::chugTexture::cn, position);
    EXPECT_GE(sum, 1) << "chugTexture at " << position;
  }
}

// `value(position)` never falls (rising) or never rises (falling) over positions 0 to 100.
void expectMonotone(const std::function<double(int)>& value, bool rising, const char* what) {
  // Starts at 1 because each position is compared with the one before it. The 1e-12 slack absorbs
  // floating-point rounding in the divided shares, which would otherwise look like a tiny step the
  // wrong way.
  for (int position = 1; position <= 100; ++position) {
    const double before = value(position - 1), now = value(position);
    if (rising) {
      EXPECT_GE(now, before - 1e-12) << what << " falls at " << position;
    } else {
      EXPECT_LE(now, before + 1e-12) << what << " rises at " << position;
    }
  }
  // A constant passes every step comparison in both directions, so the two ends must also differ.
  EXPECT_NE(value(0), value(100)) << what << " does not move";
}

TEST(GraphCollection, DifficultyBringsTempoFillsSextupletsAndTremolo) {
  const auto is180 = [](FillTempo l) { return name(l).starts_with("180") ? 1.0 : 0.0; };
  // A tremFull label counts as half a fill, so moving weight from it to a sextuplet raises the
  // measure and moving it to a plain label lowers it. Weights of 10 on l120_sex, 10 on
  // l120_tremFull and 20 on l120_8th give (10 + 5) / 40 = 0.375.
  const auto fills = [](FillTempo l) {
    switch (l) {
      case FillTempo::l120_16:
      case FillTempo::l120_sex:
      case FillTempo::l180_16thFill:
      case FillTempo::l180_sex: return 1.0;
      case FillTempo::l120_tremFull:
      case FillTempo::l180_tremFull: return 0.5;
      default: return 0.0;
    }
  };
  const auto sextuplets = [](FillTempo l) {
    return l == FillTempo::l120_sex || l == FillTempo::l180_sex ? 1.0 : 0.0;
  };
  const auto tremolo = [](FillTempo l) {
    return l == FillTempo::l120_tremFull || l == FillTempo::l180_tremFull ? 1.0 : 0.0;
  };
  expectMonotone([&](int d) { return share(g::fillType, d, is180); }, true, "tempo 180");
  expectMonotone([&](int d) { return share(g::fillType, d, fills); }, true, "fills");
  expectMonotone([&](int d) { return share(g::fillType, d, sextuplets); }, true, "sextuplets");
  expectMonotone([&](int d) { return share(g::fillType, d, tremolo); }, true, "tremolo");
  // Pins both the weight and the label of slot 0, because inputData and outputData are matched by
  // index alone: reordering one of them without the other would give this weight to another label.
  EXPECT_EQ(getAverageFromTable(g::fillType.inputData[0], 0), 100);
  EXPECT_EQ(g::fillType.outputData[0], FillTempo::l120_8th);
}

TEST(GraphCollection, RhythmBringsSyncopationAndRepetitionBringsCopiesAndChugs) {
  expectMonotone(
      [&](int r) {
        return share(g::syncopation, r, [](Syncopation s) { return s != Syncopation::none ? 1.0 : 0.0; });
      },
      true, "syncopation");
  // Entries of halfBars count from 1, while u counts from 0. An entry of 0 or of the slot's own
  // number is no copy: halfBars[2] == 1 counts, halfBars[2] == 3 does not. The factor is a count,
  // so share returns the mean number of copies per map, which may exceed 1.
  const auto copies = [](int map) {
    const ManualMirrorMap& m = manualMap(map);
    double n = 0;
    for (int u = 0; u < kHalfBars; ++u) n += m.halfBars[u] != 0 && m.halfBars[u] != u + 1;
    return n;
  };
  expectMonotone([&](int rep) { return share(g::manMi, rep, copies); }, true, "half-bar copies");
  const auto chugShare = [](int rep) {
    // The chug graphs are read at 100 - rep, so repetition 0 reads their right end and repetition
    // 100 their left. A share that rises with repetition therefore falls along the graphs' own
    // axis.
    const double p = 100 - rep;
    const double cc = getAverageFromTable(g::chugTexture::cc, p),
                 nn = getAverageFromTable(g::chugTexture::nn, p),
                 nc = getAverageFromTable(g::chugTexture::nc, p),
                 cn = getAverageFromTable(g::chugTexture::cn, p);
    // Each beat code stands for two eighths: cc holds two chugs, nc and cn one, nn none. Weights
    // cc 10, nn 20, nc 5 and cn 5 give (20 + 10) / 80 = 0.375.
    return (2 * cc + nc + cn) / (2 * (cc + nn + nc + cn));
  };
  expectMonotone(chugShare, true, "chug eighths of a random paradigm");
}

// Style values around the middle: every slider at 50 but those a case names.
struct Sample {
  // Designated initialisers must follow this declaration order, so a case writes .rhythm before
  // .repetition.
  int difficulty = 50, character = 50, rhythm = 50, repetition = 50, texture = 50;
  // The values are passed by position, so this list has to keep the order in which StyleValues
  // takes them.
  operator StyleValues() const { return {difficulty, character, rhythm, repetition, texture}; }
};

// Runs generateParams `n` times and counts how often `test` holds.
int countOver(int n, Sample s, const std::function<bool(const Param&, FillTempo)>& test,
              std::uint64_t seed = 11) {
  // The generator is seeded afresh on each call, so a case gives the same count on every run and
  // does not depend on the cases before it. The record and label, by contrast, carry over from one
  // pass to the next.
  Random rng(seed);
  Param p = initialParam(rng);
  FillTempo label = FillTempo::none;
  int hits = 0;
  for (int i = 0; i < n; ++i) {
    generateParams(p, label, rng, s);
    hits += test(p, label);
  }
  return hits;
}

// Each predicate describes the forbidden outcome, so the expected count is 0. This is evidence
// rather than proof: an outcome with a chance of 1 in 1000 would still be missed by 4000
// independent draws about 2% of the time.
TEST(GenerateParams, SliderEndsFixWhatTheyShould) {
  constexpr int n = 4000;
  EXPECT_EQ(countOver(n, {.difficulty = 0}, [](const Param& p, FillTempo) { return p.bends || p.hammers; }),
            0);
  EXPECT_EQ(
      countOver(n, {.rhythm = 0}, [](const Param& p, FillTempo) { return p.rhythms != RhythmFamily::only8; }),
      0);
  // Texture 0 keeps harmony bass out, since RecordFieldsHoldTogether requires only8 rhythms with
  // it. The l120_8th label requires only8 as well, so a single record with that label would fail
  // here.
  EXPECT_EQ(countOver(n, {.difficulty = 60, .rhythm = 100, .texture = 0},
                      [](const Param& p, FillTempo) { return p.rhythms != RhythmFamily::random; }),
            0);
  EXPECT_EQ(countOver(n, {.repetition = 0},
                      [](const Param& p, FillTempo) {
                        return p.rpt[0] || p.rpt[1] || p.rpt[2] || p.rpt[3] || p.rpt[4];
                      }),
            0);
  // The first two scale entries must be minPent itself, while the other three may also be
  // pentAdd9.
  EXPECT_EQ(countOver(n, {.character = 0},
                      [](const Param& p, FillTempo) {
                        const auto pent = [](ScaleId s) {
                          return s == ScaleId::minPent || s == ScaleId::pentAdd9;
                        };
                        return p.scale[0] != ScaleId::minPent || p.scale[1] != ScaleId::minPent ||
                               !pent(p.scale[2]) || !pent(p.scale[3]) || !pent(p.scale[4]);
                      }),
            0);
  EXPECT_EQ(countOver(n, {.character = 90},
                      [](const Param& p, FillTempo) {
                        for (Algo a : p.algo)
                          if (a == Algo::random) return true;
                        return false;
                      }),
            0);
  EXPECT_EQ(countOver(n, {.texture = 0},
                      [](const Param& p, FillTempo) {
                        return p.powChrd8th != 0 || p.crotchetPowChrd != 0 || p.harmonyBassActive;
                      }),
            0);
  // The upper side of this limit is in ChancesMatchTheirGraphs, where harmony bass appears in
  // about 1% of records at texture 75 and 4% at 100.
  EXPECT_EQ(countOver(n, {.texture = 60}, [](const Param& p, FillTempo) { return p.harmonyBassActive; }), 0);
  for (int rep : {0, 50, 100}) {
    EXPECT_EQ(countOver(n, {.repetition = rep},
                        [](const Param& p, FillTempo) { return p.paradigm == ParadigmKind::pairs; }),
              0);
  }
}

// With 20000 draws the standard deviation of a rate is at most about 0.0035, at a chance of one
// half, and smaller towards 0 and 1. The bounds are therefore tighter for the rare outcomes;
// tightening them further or lowering n calls for working this out again.
TEST(GenerateParams, ChancesMatchTheirGraphs) {
  constexpr int n = 20000;
  const auto rate = [&](Sample s, const std::function<bool(const Param&, FillTempo)>& test) {
    return countOver(n, s, test) / double(n);
  };
  EXPECT_NEAR(rate({.repetition = 100}, [](const Param& p, FillTempo) { return p.rpt[3]; }), 0.79, 0.02);
  EXPECT_NEAR(rate({.character = 0}, [](const Param& p, FillTempo) { return p.oneStruc; }), 0.99, 0.01);
  EXPECT_NEAR(rate({.character = 100}, [](const Param& p, FillTempo) { return p.oneStruc; }), 0.04, 0.01);
  EXPECT_NEAR(rate({.texture = 100}, [](const Param& p, FillTempo) { return p.harmonyBassActive; }), 0.04,
              0.01);
  EXPECT_NEAR(rate({.texture = 75}, [](const Param& p, FillTempo) { return p.harmonyBassActive; }), 0.01,
              0.005);
  EXPECT_NEAR(rate({}, [](const Param& p, FillTempo) { return p.tripletFillActive; }), 0.02, 0.006);
  EXPECT_NEAR(rate({}, [](const Param& p, FillTempo) { return p.newSt[3]; }), 0.5, 0.02);
}

// Draws all five sliders at random so that unusual combinations meet, then checks rules that must
// hold in every record whatever the style. ASSERT stops at the first broken record, as later ones
// would mostly repeat the failure.
TEST(GenerateParams, RecordFieldsHoldTogether) {
  Random rng(5);
  Param p = initialParam(rng);
  FillTempo label = FillTempo::none;
  for (int i = 0; i < 20000; ++i) {
    StyleValues style;
    style.difficulty = rng.between(0, 100);
    style.character = rng.between(0, 100);
    style.repetition = rng.between(0, 100);
    style.texture = rng.between(0, 100);
    style.rhythm = rng.between(0, 100);
    generateParams(p, label, rng, style);
    ASSERT_TRUE(p.newSt[0] && p.newSt[1]);
    ASSERT_TRUE(p.mirrorRh && p.mirrorNt);
    ASSERT_EQ(p.beats, 4);
    ASSERT_EQ(p.bars, 4);
    ASSERT_TRUE(p.tempo == 120 || p.tempo == 180);
    // Both conditions are needed for 4: sixteenth syncopation at 180 still gives 1.
    ASSERT_EQ(p.syncNum, p.tempo == 120 && p.syncopation == Syncopation::sixteenth ? 4 : 1);
    // All four weights at zero would leave a random paradigm with no beat code to draw.
    ASSERT_GE(p.RNGnn + p.RNGnc + p.RNGcn + p.RNGcc, 1);
    for (int e = 0; e < kEntries; ++e) {
      // tot must leave at least one start note and stay within the candidates. Comparing length
      // with startCandidates ties the list to the scale of the same entry, so it cannot be left
      // over from an earlier record's scale.
      ASSERT_GE(p.startNote[e].tot, 1);
      ASSERT_LE(p.startNote[e].tot, p.startNote[e].length);
      ASSERT_EQ(p.startNote[e].length, startCandidates(p.scale[e]).length);
      ASSERT_TRUE(p.jmp[e] >= 1 && p.jmp[e] <= 3);
      ASSERT_TRUE(p.hiRng[e] == 64 || p.hiRng[e] == 67 || p.hiRng[e] == 69);
    }
    // Paradigm mirroring allows no bar enders. Otherwise they come from the chosen manual map,
    // except under harmony bass, which switches them off whatever the map says and so is left out
    // of the second branch.
    if (p.mirror == MirrorMode::paradigm) {
      ASSERT_FALSE(p.bar2End || p.bar4End);
      ASSERT_EQ(p.e2Length + p.e4Length, 0);
    } else if (!p.harmonyBassActive) {
      ASSERT_EQ(p.bar2End, p.manMi.ender2);
      ASSERT_EQ(p.e4Length, p.manMi.e4Len);
    }
    // Harmony bass overrides several independent choices at once. With nn and cc at zero, the
    // earlier check that the weights total at least 1 means that nc and cn must supply all of it.
    if (p.harmonyBassActive) {
      for (int lo : p.loRng) ASSERT_EQ(lo, 58);
      ASSERT_EQ(p.rhythms, RhythmFamily::only8);
      ASSERT_EQ(p.paradigm, ParadigmKind::random);
      ASSERT_EQ(p.mirror, MirrorMode::manual);
      ASSERT_FALSE(p.bends || p.bar2End || p.bar4End);
      ASSERT_EQ(p.powChrd8th + p.crotchetPowChrd + p.bendChance, 0);
      ASSERT_EQ(p.RNGnn + p.RNGcc, 0);
      ASSERT_NE(label, FillTempo::l120_tremFull);
      ASSERT_NE(label, FillTempo::l180_tremFull);
    } else {
      for (int lo : p.loRng) ASSERT_TRUE(lo == 53 || lo == 56 || lo == 59);
    }
    // A sextuplet label is only valid together with active fills from the threeNPSFills library,
    // so label and record have to agree.
    if (label == FillTempo::l120_sex || label == FillTempo::l180_sex) {
      ASSERT_TRUE(p.fillsActive);
      ASSERT_EQ(p.fillScale, FillLibraryId::threeNPSFills);
    }
    if (label == FillTempo::l120_tremFull || label == FillTempo::l180_tremFull) {
      ASSERT_FALSE(p.bends || p.hammers);
    }
    if (label == FillTempo::l120_8th) {
      ASSERT_EQ(p.rhythms, RhythmFamily::only8);
    }
  }
}

// The share of a random paradigm's beats that open on a chug (cc and cn) under the record's
// beat-code weights.
double chugOpenings(const Param& p) { return (p.RNGcc + p.RNGcn) / (p.RNGnn + p.RNGnc + p.RNGcn + p.RNGcc); }

TEST(GenerateParams, RhythmAbove85OpensMoreBeatsOnAChug) {
  Random rng(2);
  Param p = initialParam(rng);
  FillTempo label;
  // Returns the weights in the order nn, nc, cn, cc; the check on element 0 below depends on it.
  // Inside this test the name hides the template weightsAt.
  const auto weightsAt = [&](int repetition, int rhythm) {
    generateParams(p, label, rng, Sample{.rhythm = rhythm, .repetition = repetition});
    return std::array<double, 4>{p.RNGnn, p.RNGnc, p.RNGcn, p.RNGcc};
  };
  const auto shareAt = [&](int repetition, int rhythm) {
    generateParams(p, label, rng, Sample{.rhythm = rhythm, .repetition = repetition});
    return chugOpenings(p);
  };
  for (int repetition : {0, 40, 100}) {
    SCOPED_TRACE("Repetition " + std::to_string(repetition));
    // Up to 85 Rhythm leaves the weights to Repetition; from 86 on they tilt, all alike.
    EXPECT_EQ(weightsAt(repetition, 85), weightsAt(repetition, 0));
    EXPECT_EQ(weightsAt(repetition, 86), weightsAt(repetition, 100));
    // Together with the equalities around it, this makes the change a step between 85 and 86 of
    // more than ten percentage points, not a ramp.
    EXPECT_GT(shareAt(repetition, 86), shareAt(repetition, 85) + 0.1);
    // The weight of nn may stay the same but not grow, so the larger chug share cannot come with
    // more nn weight.
    EXPECT_LE(weightsAt(repetition, 86)[0], weightsAt(repetition, 85)[0]);
  }
}

// The jump table: the largest step of an entry's pitch walk is one scale position seven times
// in ten, two positions twice and three once.
TEST(GenerateParams, WalkJumpsAreOneSevenTimesInTenTwoTwiceAndThreeOnce) {
  Random rng(6);
  Param p = initialParam(rng);
  FillTempo label;
  // Indexed by the jump itself, so slot 0 stays unused. The ASSERT in the loop keeps an unexpected
  // jump from indexing outside the array.
  std::array<int, 4> seen{};
  constexpr int kRecords = 20000;
  for (int i = 0; i < kRecords; ++i) {
    generateParams(p, label, rng, Sample{});
    for (int jump : p.jmp) {
      ASSERT_TRUE(jump >= 1 && jump <= 3) << jump;
      ++seen[jump];
    }
  }
  // Every entry of every record is one draw. The double type also keeps the divisions below from
  // truncating to 0.
  constexpr double kDraws = kRecords * kEntries;
  // Standard deviations of 0.0015 at most; the bounds are several times wider.
  EXPECT_NEAR(seen[1] / kDraws, 0.7, 0.01);
  EXPECT_NEAR(seen[2] / kDraws, 0.2, 0.01);
  EXPECT_NEAR(seen[3] / kDraws, 0.1, 0.01);
}

}  // namespace
}  // namespace riff
