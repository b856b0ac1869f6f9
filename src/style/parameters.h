// The parameter record: every per-riff style decision, made once per riff from the five
// style values by generateParams.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/random.h"
#include "style/data_mirrors.h"
#include "style/scales.h"
#include "style/sliders.h"

namespace riff {

enum class ParadigmKind { premade, random, pairs };
enum class RhythmFamily { only8, random, onlyGal, onlyRevGal, only16 };
enum class Extras { bend, hammer, neither };
enum class FillStyle { minPent, natMinHigh, natMin, phry, phryDom, fDim7, chromatic };
enum class FillLibraryId {
  pentFills,
  highNatMinFills,
  natMinFills,
  phrFills,
  phrDomFills,
  fDim7Fills,
  chromFills,
  threeNPSFills,
  tripletFills
};
inline constexpr int kFillLibraryCount = 9;
enum class Syncopation { none, eighth, sixteenth };
enum class Algo { random, randomWalk, descend, ascend };
enum class MirrorMode { manual, paradigm };

// The fill-and-tempo label. `none` is the cleared label between creates.
enum class FillTempo {
  none,
  l120_8th,
  l120,
  l120_16,
  l120_sex,
  l120_tremFill,
  l120_tremFull,
  l180,
  l180_16thFill,
  l180_sex,
  l180_tremFill,
  l180_tremFull
};

// The names the record's values carry in JSON and on the console.
std::string_view name(ParadigmKind v);
std::string_view name(RhythmFamily v);
std::string_view name(Extras v);
std::string_view name(FillLibraryId v);
std::string_view name(Syncopation v);
std::string_view name(Algo v);
std::string_view name(MirrorMode v);
std::string_view name(FillTempo v);

inline constexpr int kEntries = 5;  // entry 0 for the whole riff, 1 to 4 for the bars
inline constexpr int kMaxStartCandidates = 8;

// A list of pitches of which the first `tot` are in play.
struct PitchList {
  std::uint8_t length = 0;
  std::uint8_t tot = 0;
  std::array<std::uint8_t, kMaxStartCandidates> pitches{};
};

// The pitches that may be bent.
inline constexpr std::array<std::uint8_t, 8> kBendPool = {53, 54, 55, 56, 57, 58, 59, 60};

// The ranges of a bar's note pool, each equally likely; the low end under the harmony bass.
inline constexpr std::array<int, 3> kLowRanges = {53, 56, 59};
inline constexpr std::array<int, 3> kHighRanges = {64, 67, 69};
inline constexpr int kHarmonyBassLow = 58;

// The start-note candidates of a scale, in order of preference.
PitchList startCandidates(ScaleId scale);

struct Param {
  int beats = 4;
  int bars = 4;
  int manMiNumber = 16;  // which of the manual maps `manMi` holds
  ManualMirrorMap manMi = manualMap(16);
  ParadigmKind paradigm = ParadigmKind::premade;
  double RNGnn = 0, RNGnc = 0, RNGcn = 0, RNGcc = 0;
  RhythmFamily rhythms = RhythmFamily::only8;
  bool bends = false;
  bool hammers = false;
  int tempo = 120;
  bool fillsActive = false;
  FillLibraryId fillScale = FillLibraryId::pentFills;
  bool tripletFillActive = false;
  Syncopation syncopation = Syncopation::none;
  int syncNum = 1;
  std::array<Algo, kEntries> algo{};
  std::array<ScaleId, kEntries> scale{};
  std::array<int, kEntries> loRng{}, hiRng{}, jmp{};
  std::array<bool, kEntries> newSt{}, rpt{};
  bool oneStruc = false;
  std::array<PitchList, kEntries> startNote{};
  double powChrd8th = 0;
  double crotchetPowChrd = 0;
  double bendChance = 0;
  PitchList bendPool{};
  MirrorMode mirror = MirrorMode::paradigm;
  bool mirrorRh = true;
  bool mirrorNt = true;
  bool bar2End = false, bar4End = false;
  int e2Length = 0, e4Length = 0;
  bool harmonyBassActive = false;
};

// A fresh record as the parameters module makes it at load: beats and bars 4, and a manual map
// drawn uniformly.
Param initialParam(Random& rng);

// Fills every per-riff field of the record and sets the fill-and-tempo label from the five
// style values (0 to 100 each; a position outside reads every graph as 1, so each option of a
// family is equally likely). Fields the record does not draw (beats, bars) are left alone.
void generateParams(Param& param, FillTempo& checkForFillAndTempo, Random& rng, const StyleValues& style);

// The record with the field names and value names above.
void to_json(nlohmann::ordered_json& j, const Param& p);

}  // namespace riff
