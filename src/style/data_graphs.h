// The graph collection: every style graph and option family that parameter generation reads.
// Each family keeps a non-zero total at every slider position 0 to 100 (tested).
#pragma once

#include "style/graphs.h"
#include "style/parameters.h"

namespace riff::paramData {

// Data tables: one row per option, graph or entry.
// clang-format off

// Half-bar mirror map numbers over Repetition. Maps are grouped by how many half-bars they copy
// (14 and 16 none; 13 and 15 one; 7, 8, 10, 11, 12 two; 5, 6, 9 three; 3 and 4 four; 2 five;
// 1 six), and each group's weight rises with Repetition as far as its copies are many.
namespace mirrorWeights {
inline constexpr StyleGraph copies0 = decile({50, 40, 30, 20, 10, 5, 0, 0, 0, 0, 0});
inline constexpr StyleGraph copies1 = decile({20, 30, 30, 25, 15, 10, 5, 0, 0, 0, 0});
inline constexpr StyleGraph copies2 = decile({0, 5, 15, 20, 20, 15, 10, 5, 5, 0, 0});
inline constexpr StyleGraph copies3 = decile({0, 0, 5, 10, 15, 20, 20, 15, 10, 5, 0});
inline constexpr StyleGraph copies4 = decile({0, 0, 0, 5, 10, 15, 20, 25, 25, 20, 10});
inline constexpr StyleGraph copies5 = decile({0, 0, 0, 0, 5, 10, 15, 25, 30, 35, 30});
inline constexpr StyleGraph copies6 = decile({0, 0, 0, 0, 0, 5, 10, 20, 30, 50, 80});
}  // namespace mirrorWeights

inline constexpr Family<int, 16> manMi = {
    {mirrorWeights::copies6, mirrorWeights::copies5, mirrorWeights::copies4, mirrorWeights::copies4,
     mirrorWeights::copies3, mirrorWeights::copies3, mirrorWeights::copies2, mirrorWeights::copies2,
     mirrorWeights::copies3, mirrorWeights::copies2, mirrorWeights::copies2, mirrorWeights::copies2,
     mirrorWeights::copies1, mirrorWeights::copies0, mirrorWeights::copies1, mirrorWeights::copies0},
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

inline constexpr Family<ParadigmKind, 3> paradigm = {
    {decile({30, 50, 50, 50, 50, 50, 40, 40, 40, 30, 20}),
     decile({70, 50, 50, 50, 50, 50, 60, 60, 60, 70, 80}),
     decile({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    {ParadigmKind::premade, ParadigmKind::random, ParadigmKind::pairs}};

// Beat-code weights of a random paradigm, read at 100 - Repetition: much Repetition (a low
// reading position) leans on chug beats, the pedal that makes a riff sound like one idea;
// little Repetition brings more beats of two notes.
namespace chugTexture {
inline constexpr StyleGraph cc = decile({60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10});
inline constexpr StyleGraph nn = decile({5, 10, 10, 15, 15, 20, 25, 30, 35, 40, 45});
inline constexpr StyleGraph nc = decile({20, 20, 20, 20, 25, 25, 25, 25, 25, 25, 25});
inline constexpr StyleGraph cn = decile({15, 15, 20, 20, 20, 20, 20, 20, 20, 20, 20});
}  // namespace chugTexture

inline constexpr Family<RhythmFamily, 5> rhythm = {
    {decile({100, 90, 50, 50, 30, 15, 10, 0, 0, 0, 0}),
     decile({0, 0, 0, 0, 0, 10, 20, 50, 50, 40, 100}),
     decile({0, 0, 15, 25, 35, 35, 25, 10, 15, 20, 0}),
     decile({0, 10, 35, 25, 35, 35, 25, 10, 15, 20, 0}),
     decile({0, 0, 0, 0, 0, 5, 20, 30, 20, 20, 0})},
    {RhythmFamily::only8, RhythmFamily::random, RhythmFamily::onlyGal, RhythmFamily::onlyRevGal,
     RhythmFamily::only16}};

inline constexpr Family<Extras, 3> extras = {
    {decile({0, 0, 10, 20, 30, 30, 30, 30, 30, 35, 40}),
     decile({0, 0, 20, 30, 30, 30, 30, 30, 30, 35, 30}),
     decile({100, 100, 70, 50, 40, 40, 40, 40, 40, 30, 30})},
    {Extras::bend, Extras::hammer, Extras::neither}};

// Tempo and fills over Difficulty. Every column adds up to 100. With more Difficulty the share
// of 180 labels rises (0 to 75 in 100), so does the share of riffs with fills (0 to 80, the
// tremolo labels counting half since they fill one time in two), of sextuplet fills (0 to 35)
// and of full tremolo (0 to 30).
inline constexpr Family<FillTempo, 9> fillType = {
    {decile({100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
     decile({0, 70, 55, 40, 30, 20, 10, 5, 0, 0, 0}),
     decile({0, 25, 30, 30, 25, 20, 15, 10, 10, 5, 5}),
     decile({0, 0, 0, 5, 5, 10, 10, 10, 10, 10, 10}),
     decile({0, 0, 5, 5, 10, 10, 10, 10, 10, 10, 10}),
     decile({0, 5, 10, 15, 20, 20, 20, 15, 15, 10, 5}),
     decile({0, 0, 0, 5, 10, 15, 20, 25, 25, 25, 25}),
     decile({0, 0, 0, 0, 0, 0, 5, 10, 15, 20, 25}),
     decile({0, 0, 0, 0, 0, 5, 10, 15, 15, 20, 20})},
    {FillTempo::l120_8th, FillTempo::l120, FillTempo::l120_16, FillTempo::l120_sex,
     FillTempo::l120_tremFull, FillTempo::l180, FillTempo::l180_16thFill, FillTempo::l180_sex,
     FillTempo::l180_tremFull}};

inline constexpr Family<FillStyle, 7> fillScale = {
    {decile({100, 100, 80, 70, 35, 10, 10, 10, 10, 0, 0}),
     decile({0, 0, 10, 15, 35, 40, 25, 15, 5, 0, 0}),
     decile({0, 0, 10, 15, 30, 45, 25, 0, 0, 0, 0}),
     decile({0, 0, 0, 0, 0, 10, 45, 45, 25, 25, 0}),
     decile({0, 0, 0, 0, 0, 0, 35, 0, 40, 25, 5}),
     decile({0, 0, 0, 0, 0, 0, 0, 0, 25, 25, 35}),
     decile({0, 0, 0, 0, 0, 0, 0, 0, 0, 25, 60})},
    {FillStyle::minPent, FillStyle::natMinHigh, FillStyle::natMin, FillStyle::phry,
     FillStyle::phryDom, FillStyle::fDim7, FillStyle::chromatic}};

// Syncopation over Rhythm: more Rhythm, more rests and off-beat chugs; the sixteenth patterns
// take over from the eighth pattern towards the top.
inline constexpr Family<Syncopation, 3> syncopation = {
    {decile({100, 90, 80, 65, 50, 40, 30, 20, 10, 5, 0}),
     decile({0, 10, 15, 25, 30, 35, 35, 35, 40, 40, 40}),
     decile({0, 0, 5, 10, 20, 25, 35, 45, 50, 55, 60})},
    {Syncopation::none, Syncopation::eighth, Syncopation::sixteenth}};

inline constexpr Family<Algo, 4> algorithm = {
    {decile({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10}),
     decile({40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 30}),
     decile({30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}),
     decile({30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30})},
    {Algo::random, Algo::randomWalk, Algo::descend, Algo::ascend}};

// Both scale families offer the thirteen scales in this order.
inline constexpr std::array<ScaleId, 13> scaleOrder = {
    ScaleId::minPent, ScaleId::pentAdd9, ScaleId::natMin,   ScaleId::blues,      ScaleId::natMinb5,
    ScaleId::phry,    ScaleId::harmMin,  ScaleId::phryDom,  ScaleId::darkInt,    ScaleId::dim7,
    ScaleId::fDim7,   ScaleId::chromNoMaj, ScaleId::chromatic};

inline constexpr Family<ScaleId, 13> scales = {
    {decile({100, 50, 35, 20, 10, 5, 5, 5, 5, 0, 0}), decile({0, 50, 20, 10, 5, 0, 0, 0, 0, 0, 0}),
     decile({0, 0, 45, 70, 35, 20, 10, 10, 5, 5, 0}), decile({0, 0, 0, 0, 50, 55, 35, 40, 20, 20, 0}),
     decile({0, 0, 0, 0, 0, 15, 20, 15, 10, 5, 0}), decile({0, 0, 0, 0, 0, 5, 25, 30, 25, 5, 5}),
     decile({0, 0, 0, 0, 0, 0, 5, 10, 15, 5, 5}), decile({0, 0, 0, 0, 0, 0, 0, 10, 10, 15, 10}),
     decile({0, 0, 0, 0, 0, 0, 0, 0, 10, 15, 10}), decile({0, 0, 0, 0, 0, 0, 0, 0, 10, 15, 10}),
     decile({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10}), decile({0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 25}),
     decile({0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 25})},
    scaleOrder};

inline constexpr Family<ScaleId, 13> daughter = {
    {decile({50, 50, 15, 10, 10, 5, 5, 5, 5, 0, 0}), decile({50, 20, 20, 10, 5, 0, 0, 0, 0, 0, 0}),
     decile({0, 30, 50, 35, 25, 15, 10, 10, 5, 0, 0}), decile({0, 0, 15, 25, 25, 20, 15, 10, 5, 5, 0}),
     decile({0, 0, 0, 10, 5, 10, 5, 0, 0, 0, 0}), decile({0, 0, 0, 10, 15, 25, 20, 20, 5, 5, 0}),
     decile({0, 0, 0, 0, 15, 10, 10, 0, 0, 5, 0}), decile({0, 0, 0, 0, 0, 15, 10, 10, 5, 5, 0}),
     decile({0, 0, 0, 0, 0, 0, 10, 10, 5, 5, 0}), decile({0, 0, 0, 0, 0, 0, 10, 10, 20, 10, 10}),
     decile({0, 0, 0, 0, 0, 0, 5, 10, 15, 10, 10}), decile({0, 0, 0, 0, 0, 0, 0, 15, 10, 15, 30}),
     decile({0, 0, 0, 0, 0, 0, 0, 0, 25, 40, 50})},
    scaleOrder};

inline constexpr StyleGraph repeats = graph({0, 70, 90, 100}, {0, 10, 20, 80});
inline constexpr StyleGraph oneStruc = graph({0, 10, 40, 60, 95, 100}, {100, 60, 50, 40, 20, 5});
inline constexpr StyleGraph include8thPowChrd = graph({0, 40, 50, 100}, {0, 10, 50, 100});
inline constexpr StyleGraph crotchetPowChrd = graph({0, 40, 90, 100}, {0, 0, 10, 25});
inline constexpr StyleGraph bendChance = graph({0, 70, 90, 100}, {5, 30, 70, 90});
inline constexpr StyleGraph harmonyBassChance = graph({0, 60, 90, 100}, {0, 1, 2, 5});

// Chance (percentage test) that a riff mirrors by a manual half-bar map rather than by its
// paradigm's bars. The manual maps carry the Repetition slider's intent (few copies at the
// bottom, many at the top), so they take most riffs at both ends.
inline constexpr StyleGraph mirrorType = graph({0, 30, 60, 100}, {70, 60, 75, 95});

// clang-format on

}  // namespace riff::paramData
