// The thirteen E-rooted scales as pitch lists over three octaves from 52, and the chord spec.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace riff {

enum class ScaleId {
  minPent,
  blues,
  natMin,
  harmMin,
  phry,
  phryDom,
  dim7,
  chromatic,
  pentAdd9,
  natMinb5,
  fDim7,
  darkInt,
  chromNoMaj
};
inline constexpr int kScaleCount = 13;
inline constexpr int kScaleRoot = 52;
inline constexpr int kMaxScalePitches = 36;

// One scale: its key, descriptive name and ascending pitches; `tot` is their count.
struct Scale {
  std::string_view key;
  std::string_view name;
  int tot = 0;
  std::array<int, kMaxScalePitches> pitches{};

  constexpr std::span<const int> list() const { return {pitches.data(), static_cast<std::size_t>(tot)}; }
};

namespace detail {
constexpr Scale buildScale(std::string_view key, std::string_view name,
                           std::initializer_list<int> intervals) {
  Scale s{key, name};
  for (int octave = 0; octave < 3; ++octave)
    for (int i : intervals) s.pitches[s.tot++] = kScaleRoot + i + 12 * octave;
  return s;
}
}  // namespace detail

// The scale table, indexed by ScaleId; its pitch lists are built at compile time.
inline constexpr std::array<Scale, kScaleCount> scaleArc = {
    detail::buildScale("minPent", "Minor Pentatonic", {0, 3, 5, 7, 10}),
    detail::buildScale("blues", "Blues Scale", {0, 3, 5, 6, 7, 10}),
    detail::buildScale("natMin", "Natural Minor", {0, 2, 3, 5, 7, 8, 10}),
    detail::buildScale("harmMin", "Harmonic Minor", {0, 2, 3, 5, 7, 8, 11}),
    detail::buildScale("phry", "Phrygian", {0, 1, 3, 5, 7, 8, 10}),
    detail::buildScale("phryDom", "Phrygian Dominant", {0, 1, 4, 5, 7, 8, 10}),
    detail::buildScale("dim7", "Diminished Arpeggio", {0, 3, 6, 9}),
    detail::buildScale("chromatic", "Chromatic", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}),
    detail::buildScale("pentAdd9", "Pentatonic add9", {0, 2, 3, 5, 7, 10}),
    detail::buildScale("natMinb5", "Nat minor + b5", {0, 2, 3, 5, 6, 7, 8, 10}),
    detail::buildScale("fDim7", "Dim7 start on F", {0, 1, 4, 7, 10}),
    detail::buildScale("darkInt", "Dark intervals", {0, 1, 3, 6, 7, 8, 10, 11}),
    detail::buildScale("chromNoMaj", "Chromatic no maj3", {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11}),
};

constexpr const Scale& scale(ScaleId id) { return scaleArc[static_cast<int>(id)]; }
constexpr std::string_view scaleKey(ScaleId id) { return scale(id).key; }
std::optional<ScaleId> scaleFromKey(std::string_view key);

// A chord symbol (root, accidental, quality: "C#m7"), as the saved state carries it; the
// generator never reads chords.
struct ChordSymbol {
  std::string_view note = "C";       // "A" to "G"
  std::string_view accidental = "";  // "#", "" or "b"
  std::string_view chord = "maj7";   // "major", "minor", "7", "maj7", "m7", "m7b5", "dim7", "7alt"
};

}  // namespace riff
