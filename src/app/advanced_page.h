// The Advanced page: a switch, a name and a slider for each of the five style sliders. A slider
// that is switched on hands its position to the next Create; one that is off leaves that value
// to chance and is hidden. Cancel and the back arrow put back what the page showed when it
// opened; OK keeps the changes and saves the positions; the device's back key keeps them
// without saving. The page's bars, back arrow, Cancel and OK belong to the main screen, which
// builds them into the page's group.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "app/main_screen.h"
#include "app/records.h"
#include "engine/widgets.h"
#include "style/sliders.h"

namespace riff::app {

class AdvancedPage {
 public:
  // Builds the five rows into `page` for the visible area: each slider at its value in
  // `sliderValues`, shown only when its switch (musicVars.sliderOnOff) is on. The page keeps
  // the references: `sliderValues` and musicVars.sliderOnOff follow the sliders and switches
  // from then on, and all of them must outlive the page.
  AdvancedPage(engine::Stage& stage, engine::Group& page, const VisibleArea& area, const Strings& strings,
               MusicVars& musicVars, PerSlider<int>& sliderValues);
  // Takes the page's widgets off the stage; their objects stay in the page's group.
  ~AdvancedPage();
  AdvancedPage(const AdvancedPage&) = delete;
  AdvancedPage& operator=(const AdvancedPage&) = delete;

  // Leaves the page: the main screen's bars back, the page hidden, playback stopped (set by
  // the app). Called last by OK, Cancel, the back arrow and the device's back key.
  std::function<void()> backToMainFromAdvanced;
  // Saves the five positions in slider order as the sliders' starting values and writes the
  // saved state (set by the app). Called by OK after leaving.
  std::function<void(const PerSlider<int>&)> onSave;

  // The page is opening: takes the copy (tempSliderPosition, tempSliderOnOff) that Cancel and
  // the back arrow put back.
  void open();
  // A switch was pressed: shows its slider when it is now on, hides it when off, and sets the
  // slider's sliderOnOff. A slider index out of range is ignored.
  void onOffSwitchListener(std::size_t slider);
  // OK: leaves, then saves the positions of all five sliders, switched on or off. The
  // switches stay as they are.
  void okAdvancedListener();
  // Cancel and the back arrow: put the copy back, then leave.
  void cancelAdvancedListener();
  void advancedBackListener();
  // Puts the copy back: each slider's position, its switch (without the switch's handler), its
  // shown or hidden state and its sliderOnOff.
  void restoreSliderPositions();
  // The device's back key: leaves and nothing else; changes stay in use, nothing is saved.
  void deviceBack();

  // The widgets of a slider, for the app's tests and pictures. Index by SliderIndex.
  engine::Checkbox& checkbox(std::size_t slider) const { return *rows_.at(slider).checkbox; }
  engine::Slider& slider(std::size_t slider) const { return *rows_.at(slider).slider; }
  engine::Text& name(std::size_t slider) const { return *rows_.at(slider).name; }

 private:
  struct Row {
    std::unique_ptr<engine::Checkbox> checkbox;
    std::unique_ptr<engine::Slider> slider;
    engine::Text* name = nullptr;
  };
  void leave();

  MusicVars& musicVars_;
  PerSlider<int>& sliderValues_;
  PerSlider<Row> rows_;
};

}  // namespace riff::app
