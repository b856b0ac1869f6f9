/*
 * Turns five slider values into the full parameter set of a riff, and writes that set as JSON.
 * Generation reads the style graphs at the slider positions, draws from one random source and then
 * lets later choices overrule earlier ones: the tempo label may replace the rhythm family,
 * paradigm mirroring clears the enders, and harmony bass overrides them all at the end. Statement
 * order therefore matters twice, for which value wins and for which draw each choice receives. The
 * small lookups around it give texts, fill libraries and start pitches.
 */
#include "style/parameters.h"

#include <nlohmann/json.hpp>

#include "style/data_graphs.h"
#include "style/utilities.h"

namespace riff {

// The enum value is the index into the table, here and in the overloads below, so a new enumerator
// needs its text at the same position or the later names shift.
std::string_view name(ParadigmKind v) {
  constexpr std::string_view names[] = {"premade", "random", "pairs"};
  return names[static_cast<int>(v)];
}
std::string_view name(RhythmFamily v) {
  constexpr std::string_view names[] = {"only8", "random", "onlyGal", "onlyRevGal", "only16"};
  return names[static_cast<int>(v)];
}
std::string_view name(Extras v) {
  constexpr std::string_view names[] = {"bend", "hammer", "neither"};
  return names[static_cast<int>(v)];
}
std::string_view name(FillLibraryId v) {
  constexpr std::string_view names[] = {"pentFills",  "highNatMinFills", "natMinFills",
                                        "phrFills",   "phrDomFills",     "fDim7Fills",
                                        "chromFills", "threeNPSFills",   "tripletFills"};
  return names[static_cast<int>(v)];
}
std::string_view name(Syncopation v) {
  constexpr std::string_view names[] = {"none", "8th", "16th"};
  return names[static_cast<int>(v)];
}
std::string_view name(Algo v) {
  constexpr std::string_view names[] = {"random", "randomWalk", "descend", "ascend"};
  return names[static_cast<int>(v)];
}
std::string_view name(MirrorMode v) {
  constexpr std::string_view names[] = {"manual", "paradigm"};
  return names[static_cast<int>(v)];
}
std::string_view name(FillTempo v) {
  // Value 0 has an empty text, so the labels proper start at index 1.
  constexpr std::string_view names[] = {
      "",    "120_8th",      "120",     "120_16",       "120_sex",     "120_tremFill", "120_tremFull",
      "180", "180_16thFill", "180_sex", "180_tremFill", "180_tremFull"};
  return names[static_cast<int>(v)];
}

namespace {

// Sets `tot` to the full length; a caller that wants a smaller one overwrites it afterwards. The
// loop does not check the capacity of `pitches`, so the span must fit.
PitchList pitchList(std::span<const std::uint8_t> pitches) {
  PitchList list;
  for (std::uint8_t p : pitches) list.pitches[list.length++] = p;
  list.tot = list.length;
  return list;
}

PitchList pitchList(std::initializer_list<std::uint8_t> pitches) {
  return pitchList({pitches.begin(), pitches.size()});
}

// `threeNPSFills` and `tripletFills` are not reachable from a style; generateParams sets the first
// by itself for sextuplet labels.
FillLibraryId libraryFor(FillStyle style) {
  switch (style) {
    case FillStyle::minPent: return FillLibraryId::pentFills;
    case FillStyle::natMinHigh: return FillLibraryId::highNatMinFills;
    case FillStyle::natMin: return FillLibraryId::natMinFills;
    case FillStyle::phry: return FillLibraryId::phrFills;
    case FillStyle::phryDom: return FillLibraryId::phrDomFills;
    case FillStyle::fDim7: return FillLibraryId::fDim7Fills;
    case FillStyle::chromatic: return FillLibraryId::chromFills;
  }
  return FillLibraryId::pentFills;
}

}  // namespace

// Scales that share a case share a list. Each list starts with 64, which is also the single
// candidate for a value outside the enum.
PitchList startCandidates(ScaleId scale) {
  switch (scale) {
    case ScaleId::minPent:
    case ScaleId::pentAdd9:
    case ScaleId::natMin: return pitchList({64, 59, 55, 67, 62});
    case ScaleId::blues:
    case ScaleId::natMinb5: return pitchList({64, 59, 55, 67, 62, 58});
    case ScaleId::phry: return pitchList({64, 59, 55, 67, 53, 65, 62});
    case ScaleId::harmMin: return pitchList({64, 59, 55, 67, 63});
    case ScaleId::phryDom: return pitchList({64, 59, 56, 68, 53, 65, 62});
    case ScaleId::darkInt: return pitchList({64, 59, 55, 67, 62, 58, 63, 55});
    case ScaleId::dim7: return pitchList({64, 58, 55, 67});
    case ScaleId::fDim7: return pitchList({64, 59, 56, 62, 65, 68});
    case ScaleId::chromNoMaj:
    case ScaleId::chromatic: return pitchList({64, 59, 55, 67, 62, 58, 53, 65});
  }
  return pitchList({64});
}

// Picks the mirror map evenly among all the maps, with no slider involved, and leaves the other
// fields at their defaults.
Param initialParam(Random& rng) {
  Param p;
  p.manMiNumber = rng.between(1, kManMiCount);
  p.manMi = manualMap(p.manMiNumber);
  return p;
}

// Overwrites `p` in place but leaves `beats` and `bars` as the caller set them. `label` is an
// output too: its incoming value is ignored, and harmony bass may still change it near the end.
// Some draws happen only on certain branches, so two runs may use up different numbers of them.
void generateParams(Param& p, FillTempo& label, Random& rng, const StyleValues& style) {
  namespace g = paramData;
  const int difficulty = style.difficulty, character = style.character, rhythm = style.rhythm,
            repetition = style.repetition, texture = style.texture;

  // Repetition: mirror map, paradigm kind and beat-code weights.
  p.manMiNumber = chooseFromGraphs(repetition, g::manMi, rng);
  p.manMi = manualMap(p.manMiNumber);
  p.paradigm = chooseFromGraphs(repetition, g::paradigm, rng);
  const double chugPosition = 100 - repetition;
  p.RNGcc = getAverageFromTable(g::chugTexture::cc, chugPosition);
  p.RNGnn = getAverageFromTable(g::chugTexture::nn, chugPosition);
  p.RNGnc = getAverageFromTable(g::chugTexture::nc, chugPosition);
  p.RNGcn = getAverageFromTable(g::chugTexture::cn, chugPosition);
  // A high Rhythm pushes towards chugs. At Repetition 50 the weights cc 35, cn 20, nn 20 and nc 25
  // become 115, 100, 14 and 25; they need not add up to 100.
  if (rhythm > 85) {
    p.RNGcc += 80;
    p.RNGcn += 80;
    p.RNGnn = round(p.RNGnn * 0.7);
  }

  p.rhythms = chooseFromGraphs(rhythm, g::rhythm, rng);

  // One draw decides both flags, so bends and hammers are not switched on together.
  const Extras extras = chooseFromGraphs(difficulty, g::extras, rng);
  p.bends = extras == Extras::bend;
  p.hammers = extras == Extras::hammer;

  // Fill and tempo.
  label = chooseFromGraphs(difficulty, g::fillType, rng);
  if (label == FillTempo::l120_tremFill) label = FillTempo::l120_sex;
  if (label == FillTempo::l180_tremFill) label = FillTempo::l180_sex;
  p.tempo = 120;
  p.fillsActive = false;
  // Runs after the rhythm draw because the eighth-note label replaces its result. `l120` needs no
  // case, since the values set just above already fit it.
  switch (label) {
    case FillTempo::l120_8th: p.rhythms = RhythmFamily::only8; break;
    case FillTempo::l120_16:
    case FillTempo::l120_sex: p.fillsActive = true; break;
    case FillTempo::l120_tremFull:
    case FillTempo::l180_tremFull:
      p.tempo = label == FillTempo::l180_tremFull ? 180 : 120;
      // Full tremolo gets fills half the time, and gives up whichever of bends or hammers was
      // drawn.
      p.fillsActive = rng.between(1, 2) == 1;
      p.bends = false;
      p.hammers = false;
      break;
    case FillTempo::l180: p.tempo = 180; break;
    case FillTempo::l180_16thFill:
    case FillTempo::l180_sex:
      p.tempo = 180;
      p.fillsActive = true;
      break;
    default: break;
  }

  p.fillScale = libraryFor(chooseFromGraphs(character, g::fillScale, rng));
  // The style drawn above is dropped for sextuplets, but its draw is still made, so later draws do
  // not depend on this test.
  if (label == FillTempo::l120_sex || label == FillTempo::l180_sex)
    p.fillScale = FillLibraryId::threeNPSFills;

  p.tripletFillActive = rng.between(1, 50) == 1;

  p.syncopation = chooseFromGraphs(rhythm, g::syncopation, rng);
  // Needs the final tempo, so it follows the switch. Sixteenth syncopation at 180 gives 1, not 4.
  p.syncNum = p.tempo == 120 && p.syncopation == Syncopation::sixteenth ? 4 : 1;

  // Read once, as it is the same for all entries. At Repetition 95, halfway between 20 at 90 and
  // 80 at 100, the chance is 50.
  const double repeatChance = getAverageFromTable(g::repeats, repetition);
  for (int i = 0; i < kEntries; ++i) {
    p.algo[i] = chooseFromGraphs(character, g::algorithm, rng);
    p.scale[i] = chooseFromGraphs(character, g::scales, rng);
    p.loRng[i] = kLowRanges[rng.between(0, 2)];
    p.hiRng[i] = kHighRanges[rng.between(0, 2)];
    // Jump 1 comes seven times in ten, 2 twice and 3 once.
    const int jump = rng.between(1, 10);
    p.jmp[i] = jump <= 7 ? 1 : jump <= 9 ? 2 : 3;
    p.newSt[i] = rng.between(1, 2) == 1;
    p.rpt[i] = rng.percent(repeatChance);
  }

  p.oneStruc = rng.percent(getAverageFromTable(g::oneStruc, character));

  // Second scales for bars 2 to 4.
  if (rng.between(1, 2) == 1) p.scale[2] = chooseFromGraphs(character, g::daughter, rng);
  // Entry 2 is replaced half the time, entry 3 one time in six and entry 4 two times in three; the
  // other entries keep the scale from the loop.
  if (rng.between(1, 6) == 1) p.scale[3] = chooseFromGraphs(character, g::daughter, rng);
  if (rng.between(1, 3) <= 2) p.scale[4] = chooseFromGraphs(character, g::daughter, rng);

  // A separate loop, because the candidates must match the scales after the replacements above.
  // `tot` becomes 1 to the list's length, such as 1 to 5 for `minPent`, and the pitches themselves
  // stay untouched.
  for (int i = 0; i < kEntries; ++i) {
    p.startNote[i] = startCandidates(p.scale[i]);
    p.startNote[i].tot = static_cast<std::uint8_t>(rng.between(1, p.startNote[i].length));
  }

  // These are stored as chances, not drawn here. Texture 45 gives 30 for eighths, halfway between
  // 10 and 50.
  p.powChrd8th = getAverageFromTable(g::include8thPowChrd, texture);
  p.crotchetPowChrd = getAverageFromTable(g::crotchetPowChrd, texture);
  p.bendChance = getAverageFromTable(g::bendChance, character);
  p.bendPool = pitchList(std::span<const std::uint8_t>(kBendPool));

  // At Repetition 80 the manual map wins 85 times in 100, halfway between 75 at 60 and 95 at 100.
  p.mirror =
      rng.percent(getAverageFromTable(g::mirrorType, repetition)) ? MirrorMode::manual : MirrorMode::paradigm;
  p.mirrorRh = true;
  p.mirrorNt = true;

  p.bar2End = p.manMi.ender2;
  p.bar4End = p.manMi.ender4;
  p.e2Length = p.manMi.e2Len;
  p.e4Length = p.manMi.e4Len;
  // The enders belong to the manual map, so they go when the map is not used. `manMi` itself keeps
  // its values.
  if (p.mirror == MirrorMode::paradigm) {
    p.bar2End = p.bar4End = false;
    p.e2Length = p.e4Length = 0;
  }

  p.harmonyBassActive = rng.between(1, 100) < getAverageFromTable(g::harmonyBassChance, texture);
  // Comes after the choices it overrides; moved earlier, the later assignments would undo it. It
  // returns to manual mirroring yet still keeps the enders off. With cc and nn at 0, the two mixed
  // beat codes share the weight equally.
  if (p.harmonyBassActive) {
    p.rhythms = RhythmFamily::only8;
    p.mirror = MirrorMode::manual;
    p.paradigm = ParadigmKind::random;
    p.loRng.fill(kHarmonyBassLow);
    p.bar2End = p.bar4End = false;
    p.e2Length = p.e4Length = 0;
    p.bends = false;
    p.bendChance = 0;
    p.powChrd8th = 0;
    p.crotchetPowChrd = 0;
    p.RNGcc = 0;
    p.RNGcn = 50;
    p.RNGnc = 50;
    p.RNGnn = 0;
    // The replacement label keeps the tempo already set, 180 or 120, and the slower one matches
    // the eighth-note rhythm forced above.
    if (label == FillTempo::l180_tremFull) label = FillTempo::l180;
    if (label == FillTempo::l120_tremFull) label = FillTempo::l120_8th;
  }

  // Overrides the even draws made in the loop for the first two entries.
  p.newSt[0] = true;
  p.newSt[1] = true;
}

namespace {

// Writes only the first `length` pitches, so unused slots of the array do not appear.
nlohmann::ordered_json pitchListJson(const PitchList& list) {
  nlohmann::ordered_json pitches = nlohmann::ordered_json::array();
  for (int i = 0; i < list.length; ++i) pitches.push_back(list.pitches[i]);
  return {{"pitches", pitches}, {"tot", list.tot}};
}

// `convert` turns one entry into something JSON can hold, which lets numbers, flags, enums and
// pitch lists share this loop.
template <class T, class F>
nlohmann::ordered_json entries(const std::array<T, kEntries>& values, F&& convert) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const T& v : values) out.push_back(convert(v));
  return out;
}

}  // namespace

// The ordered JSON type keeps keys in the order they are assigned, so moving a line here changes
// the output text. The tempo label is not part of `Param` and must be stored separately if it is
// wanted.
void to_json(nlohmann::ordered_json& j, const Param& p) {
  const auto same = [](auto v) { return v; };
  const auto named = [](auto v) { return std::string(name(v)); };
  j = nlohmann::ordered_json::object();
  j["beats"] = p.beats;
  j["bars"] = p.bars;
  j["manMi"] = {{"number", p.manMiNumber}, {"map", p.manMi.halfBars},  {"ender2", p.manMi.ender2},
                {"e2Len", p.manMi.e2Len},  {"ender4", p.manMi.ender4}, {"e4Len", p.manMi.e4Len}};
  j["paradigm"] = name(p.paradigm);
  j["RNGnn"] = p.RNGnn;
  j["RNGnc"] = p.RNGnc;
  j["RNGcn"] = p.RNGcn;
  j["RNGcc"] = p.RNGcc;
  j["rhythms"] = name(p.rhythms);
  j["bends"] = p.bends;
  j["hammers"] = p.hammers;
  j["tempo"] = p.tempo;
  j["fillsActive"] = p.fillsActive;
  j["fillScale"] = name(p.fillScale);
  j["tripletFillActive"] = p.tripletFillActive;
  j["syncopation"] = name(p.syncopation);
  j["syncNum"] = p.syncNum;
  j["algo"] = entries(p.algo, named);
  j["scale"] = entries(p.scale, [](ScaleId s) { return std::string(scaleKey(s)); });
  j["loRng"] = entries(p.loRng, same);
  j["hiRng"] = entries(p.hiRng, same);
  j["jmp"] = entries(p.jmp, same);
  j["newSt"] = entries(p.newSt, same);
  j["rpt"] = entries(p.rpt, same);
  j["oneStruc"] = p.oneStruc;
  j["startNote"] = entries(p.startNote, pitchListJson);
  j["powChrd8th"] = p.powChrd8th;
  j["crotchetPowChrd"] = p.crotchetPowChrd;
  j["bendChance"] = p.bendChance;
  j["bendPool"] = pitchListJson(p.bendPool);
  j["mirror"] = name(p.mirror);
  j["mirrorRh"] = p.mirrorRh;
  j["mirrorNt"] = p.mirrorNt;
  j["bar2End"] = p.bar2End;
  j["bar4End"] = p.bar4End;
  j["e2Length"] = p.e2Length;
  j["e4Length"] = p.e4Length;
  j["harmonyBassActive"] = p.harmonyBassActive;
}

}  // namespace riff
