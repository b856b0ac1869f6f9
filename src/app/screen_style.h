// What the screens share besides the session: the on-screen strings and the screens' colours.
#pragma once

#include <string_view>

#include "engine/scene.h"
#include "style/sliders.h"

namespace riff::app {

// The on-screen strings.
struct Strings {
  // Starts as a copy of kSliderNames, one name per slider, so the labels shown follow that table.
  PerSlider<std::string_view> sliderNames = kSliderNames;
  // The members from here on hold pointers, not copies: text put in place of a literal must live
  // as long as the Strings that points to it.
  const char* ok = "OK";
  const char* cancel = "Cancel";
  const char* doYouWantToQuit = "Do you want to quit?";
  const char* quit = "Quit";
  const char* create = "Create";
  const char* play = "Play";
  const char* stop = "Stop";
  const char* favorites = "Favorites";
  const char* advanced = "Advanced";
  const char* exportRiff = "Export";
  const char* openFolder = "Open folder";
  const char* nameFavourite = "Name";
  const char* removeFavourite = "Remove favorite";
  const char* remove = "Remove";
  const char* codeCopied = "Riff code copied";
  const char* codeNotCopied = "The clipboard did not take the code";
};

// Colours of the screens.
inline constexpr engine::Colour kBarColour = engine::Colour::grey(0.15f);
inline constexpr engine::Colour kBackground = engine::Colour::grey(0.2f);
inline constexpr engine::Colour kOverlayColour = engine::Colour::grey(0.3f, 0.7f);
// White at an opacity of 0.01, so that a tap area at rest barely tints what lies under it, while
// the pressed colour below, at 0.3, shows plainly.
inline constexpr engine::Colour kTapColour{1, 1, 1, 0.01f};
inline constexpr engine::Colour kTapPressedColour = engine::Colour::grey(0.8f, 0.3f);

}  // namespace riff::app
