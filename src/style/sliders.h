// The five style sliders: their count, order and names, and the per-slider settings a create
// reads.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace riff {

inline constexpr std::size_t kSliderCount = 5;

// Slider order, as the screens list them and as every per-slider array holds them.
enum SliderIndex : std::size_t { kDifficulty, kCharacter, kRhythm, kRepetition, kTexture };

inline constexpr std::array<std::string_view, kSliderCount> kSliderNames = {
    "Difficulty", "Character", "Rhythm", "Repetition", "Texture"};

// One value for each slider, in slider order.
template <class T>
using PerSlider = std::array<T, kSliderCount>;

// One style slider: switched on at a position from 0 to 100, or off (its value left to chance).
struct Slider {
  bool on = false;
  int position = 0;
  bool operator==(const Slider&) const = default;
};

using Sliders = PerSlider<Slider>;

// The five values a create uses.
struct StyleValues {
  int difficulty = 0, character = 0, rhythm = 0, repetition = 0, texture = 0;

  // In slider order.
  PerSlider<int> inOrder() const { return {difficulty, character, rhythm, repetition, texture}; }
  bool operator==(const StyleValues&) const = default;
};

}  // namespace riff
