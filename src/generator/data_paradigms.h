// Rhythm skeletons: the premade paradigms (four bars of beat codes, bars able to repeat earlier
// bars) and the beat rhythms that chug beats may take.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "generator/codes.h"

namespace riff {

// Which of a beat's two eighths carries a note ('n') and which a chug ('c').
enum class BeatCode : std::uint8_t { nn, nc, cn, cc };

constexpr bool firstIsNote(BeatCode b) { return b == BeatCode::nn || b == BeatCode::nc; }
constexpr bool secondIsNote(BeatCode b) { return b == BeatCode::nn || b == BeatCode::cn; }
std::string_view name(BeatCode b);

using Paradigm = std::array<BeatCode, kBeats>;

// A bar of a premade paradigm: its own four codes (ref 0), or a reference to an earlier bar.
struct ParadigmBar {
  std::int8_t ref = 0;
  std::array<BeatCode, kBeatsPerBar> codes{};
};

struct PremadeParadigm {
  std::array<ParadigmBar, kBars> bars{};
};

namespace detail {
constexpr BeatCode beatCode(char first, char second) {
  if (first == 'n') return second == 'n' ? BeatCode::nn : BeatCode::nc;
  return second == 'n' ? BeatCode::cn : BeatCode::cc;
}
// "nc cn cc nc" spells a bar's own codes; "=1" refers to bar 1.
constexpr ParadigmBar bar(std::string_view text) {
  ParadigmBar b;
  if (text[0] == '=') {
    b.ref = static_cast<std::int8_t>(text[1] - '0');
    return b;
  }
  if (text.size() != 11) throw "paradigm bar: four beat codes separated by spaces";
  for (int i = 0; i < kBeatsPerBar; ++i) b.codes[i] = beatCode(text[i * 3], text[i * 3 + 1]);
  return b;
}
constexpr PremadeParadigm paradigm(std::string_view b1, std::string_view b2, std::string_view b3,
                                   std::string_view b4) {
  return {{bar(b1), bar(b2), bar(b3), bar(b4)}};
}
}  // namespace detail

// Premade paradigm k is paradigms[k - 1].
extern const std::array<PremadeParadigm, 34> paradigms;
inline constexpr int kParadigmTotal = 34;

// Beat rhythm k (1 to 4) is beatRhythms[k - 1]: durations in hundredths, `tot` of them.
struct BeatRhythm {
  int tot;
  std::array<Hundredths, 4> durations;
};
inline constexpr std::array<BeatRhythm, 4> beatRhythms = {{
    {2, {50, 50}},
    {3, {50, 25, 25}},
    {3, {25, 25, 50}},
    {4, {25, 25, 25, 25}},
}};

}  // namespace riff
