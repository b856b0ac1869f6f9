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

// The per-riff style decisions. Each field says what it controls in the riff, its range, and the
// step of the generator (generator.cpp's createRelease unless named) that reads it. "Entry"
// arrays hold entry 0 for a riff pitched as one structure and entries 1 to 4 for bars 1 to 4.
// Chances are percentages for Random::percent: a draw from 1 to 100 below the chance acts.
// The names are the generator's own and appear as the keys of the record's JSON.
struct Param {
  // Beats per bar; always 4. Read by no step (the riff's shape is fixed); reported in the JSON.
  int beats = 4;
  // Bars per riff; always 4. Read by no step; reported in the JSON.
  int bars = 4;
  // The number (1 to 16) of the manual mirror map in `manMi`, drawn from Repetition. Read by no
  // step; reported in the JSON.
  int manMiNumber = 16;
  // The manual mirror map: its half-bar entries become the mirror map when `mirror` is manual,
  // and its enders are copied into bar2End/e2Length and bar4End/e4Length.
  ManualMirrorMap manMi = manualMap(16);
  // The rhythm skeleton: one of the 34 premade paradigms drawn uniformly, or sixteen beat codes
  // drawn with the RNG weights (randomParadigm; `pairs` is never drawn and would act as random).
  // Drawn from Repetition.
  ParadigmKind paradigm = ParadigmKind::premade;
  // Weight of a beat of two note eighths ("nn") in a random paradigm (randomParadigm). The four
  // RNG weights are relative, sum to at least 1 (truncated to whole draws), and are read at
  // 100 - Repetition; above 85 Rhythm, nn is cut to 0.7 of itself, cc and cn gain 80.
  double RNGnn = 0;
  // Weight of a beat of a note then a chug ("nc") in a random paradigm.
  double RNGnc = 0;
  // Weight of a beat of a chug then a note ("cn") in a random paradigm.
  double RNGcn = 0;
  // Weight of a beat of two chugs ("cc") in a random paradigm.
  double RNGcc = 0;
  // The rhythm every "cc" beat takes (chooseRhythms): two eighths, eighth and two sixteenths
  // (onlyGal), two sixteenths and an eighth (onlyRevGal), four sixteenths, or a fresh uniform
  // choice of these per beat (random). Drawn from Rhythm.
  RhythmFamily rhythms = RhythmFamily::only8;
  // Whether the bend step runs (addBends, with bendPool and bendChance). Drawn from Difficulty.
  bool bends = false;
  // Whether the hammer-on step runs (addHammers). Drawn from Difficulty, exclusive with bends.
  bool hammers = false;
  // Beats per minute, 120 or 180, set by the fill-and-tempo label; becomes the riff's tempo
  // (createNotes) and decides syncNum.
  int tempo = 120;
  // Whether the fill step runs (placeFills), set by the fill-and-tempo label (one time in two
  // for the full-tremolo labels).
  bool fillsActive = false;
  // The fill library placeFills draws its chain of cells from, drawn from Character; the
  // three-notes-per-string library for the sextuplet labels.
  FillLibraryId fillScale = FillLibraryId::pentFills;
  // One riff in 50: placeFills puts a two-beat triplet cell on beat 15 instead of a fill row
  // (the riff then ends after beat 15). Read only when fillsActive.
  bool tripletFillActive = false;
  // Whether all-chug beats after beat 1 become patterns of rests and off-beat chugs, each 599
  // times in 600 (syncopate): none, "8th" or "16th", the two differing only through syncNum.
  // Drawn from Rhythm.
  Syncopation syncopation = Syncopation::none;
  // How many of the syncopation patterns are in play (syncopate), 1 or 4: all four only for
  // "16th" syncopation at 120 bpm.
  int syncNum = 1;
  // Each entry's melodic algorithm (pitchPass): independent random notes, a random walk,
  // a descending or an ascending walk through the note pool. Drawn from Character.
  std::array<Algo, kEntries> algo{};
  // Each entry's scale, whose pitches between loRng and hiRng make its note pool (pitchPass).
  // Drawn from Character; a second draw (the daughter scales) replaces entry 2 one time in 2,
  // entry 3 one time in 6 and entry 4 two times in 3.
  std::array<ScaleId, kEntries> scale{};
  // Each entry's lowest pool pitch as a written MIDI key: 53, 56 or 59, each equally likely;
  // 58 everywhere with the harmony bass (pitchPass).
  std::array<int, kEntries> loRng{};
  // Each entry's highest pool pitch: 64, 67 or 69, each equally likely (pitchPass).
  std::array<int, kEntries> hiRng{};
  // Each entry's largest walk step in pool positions, 1 to 3 (7, 2 and 1 times in 10): read by
  // the ascending, descending and random walks.
  std::array<int, kEntries> jmp{};
  // Per bar, whether its first note slot takes a fresh start note (true) or the note the
  // previous bar's walk carried on to (pitchPass, chooseStartingNote). Half the time for bars
  // 2 to 4; always true for entries 0 and 1. Entry 0 is never read: the one-structure pass
  // always draws a fresh start.
  std::array<bool, kEntries> newSt{};
  // Per entry, whether the random walk may stay on its pitch as well as step up or down
  // (randomWalk; read for that algorithm only). Chance from Repetition: 0 at 0, 10 at 70, 80 at
  // 100.
  std::array<bool, kEntries> rpt{};
  // True: one pitch pass over the whole riff with entry 0. False: bar by bar with entries 1 to
  // 4, the melody carried across bars (pitchPass). Chance from Character, 100 down to 5.
  bool oneStruc = false;
  // Each entry's start-note candidates (the scale's, startCandidates), of which the first `tot`,
  // drawn uniformly from 1 to all, are in play (chooseStartingNote).
  std::array<PitchList, kEntries> startNote{};
  // Chance per riff (0 to 100, from Texture) that every beat of a chug eighth and a note eighth
  // has its note made a power chord (eighthPowerChords).
  double powChrd8th = 0;
  // Chance per beat (0 to 25, from Texture) that a beat opening on a note becomes one power
  // chord a quarter long (crotchetPowerChords).
  double crotchetPowChrd = 0;
  // Chance per beat (5 to 90, from Character) that a beat opening on two notes, the first in
  // bendPool, becomes one bent quarter; never two neighbouring beats (addBends).
  double bendChance = 0;
  // The pitches that may be bent (addBends): always kBendPool, 53 to 60, all in play.
  PitchList bendPool{};
  // What the mirror step copies by (mirrorBars): the manual map's eight half-bars, or the bars
  // the paradigm refers back to (slot 0, the last manual map's first four entries, for a random
  // paradigm). Chance of manual from Repetition; always manual with the harmony bass.
  MirrorMode mirror = MirrorMode::paradigm;
  // Whether the rhythm skeleton is mirrored before pitches are chosen (mirrorBars); always true.
  bool mirrorRh = true;
  // Whether the pitched, syncopated riff is mirrored again (mirrorBars); always true.
  bool mirrorNt = true;
  // Whether the last e2Length beats of bar 2 are forced to two note eighths (addEnder), from
  // the manual map; never in paradigm mode or with the harmony bass.
  bool bar2End = false;
  // Whether the last e4Length beats of bar 4 are forced to two note eighths (addEnder).
  bool bar4End = false;
  // The beats of bar 2's ender: 0, 2 or 4.
  int e2Length = 0;
  // The beats of bar 4's ender: 0, 2 or 4.
  int e4Length = 0;
  // Whether every chug takes the bass code of a drawn bass row for its beat (harmonyBass).
  // Chance from Texture, 0 up to 5. It also forces only8 rhythms, a random paradigm of nc and
  // cn beats, manual mirroring, pools from 58, and no enders, bends, power chords or full
  // tremolo.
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
