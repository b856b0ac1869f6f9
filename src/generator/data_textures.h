// Data of the beat textures: syncopation patterns for all-chug beats and the bass rows the
// harmony bass walks along the low E string.
#pragma once

#include <array>

#include "generator/codes.h"

namespace riff {

// Data tables: one row per option, graph or entry.
// clang-format off

struct SyncopationPattern {
  int tot;
  std::array<Code, 4> codes;
  std::array<Hundredths, 4> durations;
};

// Pattern k (numbered from 0) is syncopated[k].
inline constexpr std::array<SyncopationPattern, 4> syncopated = {{
    {2, {kRest, kChug}, {50, 50}},
    {4, {kRest, kChug, kChug, kChug}, {25, 25, 25, 25}},
    {3, {kRest, kChug, kChug}, {50, 25, 25}},
    {4, {kChug, kChug, kRest, kChug}, {25, 25, 25, 25}},
}};

using BassRow = std::array<Code, kBeats>;

namespace detail {
constexpr BassRow bassRow(std::array<Code, kBeatsPerBar> b1, std::array<Code, kBeatsPerBar> b2,
                          std::array<Code, kBeatsPerBar> b3, std::array<Code, kBeatsPerBar> b4) {
  BassRow row{};
  for (int i = 0; i < 4; ++i) {
    row[i] = b1[i];
    row[4 + i] = b2[i];
    row[8 + i] = b3[i];
    row[12 + i] = b4[i];
  }
  return row;
}
}  // namespace detail

// Row k (1 to 14) is bassRows[k - 1], one code per beat. Rows 11 to 14 repeat rows 1 to 4, so
// those four lines come twice as often.
inline constexpr std::array<BassRow, 14> bassRows = {
    detail::bassRow({52, 52, 52, 52}, {453, 453, 453, 453}, {454, 454, 454, 454}, {455, 455, 455, 455}),
    detail::bassRow({52, 52, 52, 52}, {454, 454, 454, 454}, {455, 455, 455, 455}, {457, 457, 457, 457}),
    detail::bassRow({52, 52, 52, 52}, {455, 455, 455, 455}, {454, 454, 454, 454}, {453, 453, 453, 453}),
    detail::bassRow({52, 52, 52, 52}, {455, 455, 455, 455}, {457, 457, 457, 457}, {457, 457, 457, 457}),
    detail::bassRow({52, 52, 52, 52}, {454, 454, 454, 454}, {455, 455, 455, 455}, {457, 455, 457, 455}),
    detail::bassRow({52, 52, 453, 453}, {454, 454, 455, 455}, {52, 52, 453, 453}, {454, 454, 455, 455}),
    detail::bassRow({52, 52, 52, 52}, {453, 453, 453, 453}, {454, 454, 454, 454}, {455, 455, 456, 456}),
    detail::bassRow({52, 52, 455, 455}, {454, 454, 457, 457}, {52, 52, 455, 455}, {454, 454, 457, 457}),
    detail::bassRow({52, 52, 52, 52}, {455, 455, 454, 454}, {52, 52, 52, 52}, {455, 455, 454, 454}),
    detail::bassRow({52, 52, 52, 52}, {455, 455, 453, 453}, {52, 52, 52, 52}, {455, 455, 453, 453}),
    detail::bassRow({52, 52, 52, 52}, {453, 453, 453, 453}, {454, 454, 454, 454}, {455, 455, 455, 455}),
    detail::bassRow({52, 52, 52, 52}, {454, 454, 454, 454}, {455, 455, 455, 455}, {457, 457, 457, 457}),
    detail::bassRow({52, 52, 52, 52}, {455, 455, 455, 455}, {454, 454, 454, 454}, {453, 453, 453, 453}),
    detail::bassRow({52, 52, 52, 52}, {455, 455, 455, 455}, {457, 457, 457, 457}, {457, 457, 457, 457}),
};

// clang-format on

}  // namespace riff
