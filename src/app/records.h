// The records the screens share: what is on show, the riff history of this launch, the
// settings of generation and playback, and the on-screen strings and display settings.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/scene.h"
#include "generator/riff.h"
#include "style/sliders.h"

namespace riff::app {

// State of the screens.
struct Status {
  std::string currentPage = "main";  // "main", "advanced" or "favorites"
  bool isPlaying = false;
  bool justBooted = true;     // no riff shown yet since launch
  bool firstEverBoot = true;  // the saved state did not exist at start
  int saveTableNmberSelected = 0;
};

// The riff on screen and the history of this launch. Positions count from 1; index 0 of the
// lists is unused so that positions index them directly.
struct Notes {
  Riff current;                    // the placeholder until the first riff
  std::vector<Riff> history{1};    // history[position]
  std::vector<std::string> ID{1};  // ID[position]
  int createCounter = 0;           // position on screen
  int availableHistory = 0;        // highest position Forward may reach

  // Puts a riff and its ID at a position, growing the lists as needed.
  void store(int position, Riff riff, std::string id);
};

// The placeholder riff of a launch before any riff: 32 events of note 1000, one beat each.
Riff placeholderRiff();
bool isPlaceholder(const Riff& riff);

// Settings of generation and playback.
struct MusicVars {
  int tempo = 180;
  int numberOfBars = 4;
  int numberOfRepeats = 6;
  bool manualChords = false;
  int numberOfManualBars = 4;
  int numberOfManualRepeats = 1;
  bool audioAlreadyBuilt = false;
  int audioLoops = 0;
  PerSlider<bool> sliderOnOff{};
  PerSlider<int> tempSliderPosition{50, 50, 50, 50, 50};
  PerSlider<bool> tempSliderOnOff{};
};

// The on-screen strings.
struct Strings {
  PerSlider<std::string_view> sliderNames = kSliderNames;
  const char* ok = "OK";
  const char* cancel = "Cancel";
  const char* doYouWantToQuit = "Do you want to quit?";
  const char* quit = "Quit";
  const char* create = "Create";
  const char* play = "Play";
  const char* stop = "Stop";
  const char* favorites = "Favorites";
  const char* advanced = "Advanced";
};

// Colours of the screens.
inline constexpr engine::Colour kBarColour = engine::Colour::grey(0.15f);
inline constexpr engine::Colour kBackground = engine::Colour::grey(0.2f);
inline constexpr engine::Colour kOverlayColour = engine::Colour::grey(0.3f, 0.7f);
inline constexpr engine::Colour kTapColour{1, 1, 1, 0.01f};
inline constexpr engine::Colour kTapPressedColour = engine::Colour::grey(0.8f, 0.3f);

}  // namespace riff::app
