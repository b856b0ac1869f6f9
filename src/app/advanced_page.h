// The Advanced page: a switch, a name and a slider for each of the five style sliders. A slider
// that is switched on hands its position to the next Create; one that is off leaves that value
// to chance and is hidden. What OK, Cancel and the back keys do is the session's
// (Session::advancedOk, advancedCancel); the page shows the settings and reports each move.
// The page's bars, back arrow, Cancel and OK belong to the main screen, which builds them into
// the page's group.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "app/main_screen.h"
#include "app/screen_style.h"
#include "app/session.h"
#include "engine/widgets.h"
#include "style/sliders.h"

namespace riff::app {

class AdvancedPage {
 public:
  // Builds the five rows into `page` for the visible area: each slider at its position in
  // `settings`, shown only while its switch is on.
  AdvancedPage(engine::Stage& stage, engine::Group& page, const VisibleArea& area, const Strings& strings,
               const AdvancedSettings& settings);
  // Takes the page's widgets off the stage; their objects stay in the page's group.
  ~AdvancedPage();
  AdvancedPage(const AdvancedPage&) = delete;
  AdvancedPage& operator=(const AdvancedPage&) = delete;

  // A switch was pressed (its slider already shown or hidden), or a slider moved (set by the
  // app).
  std::function<void(std::size_t slider, bool on)> onSwitch;
  std::function<void(std::size_t slider, int value)> onSlide;

  // Shows the settings again: each slider's position, its switch (without the switch's
  // handler) and its shown or hidden state.
  void show(const AdvancedSettings& settings);

  // The widgets of a slider, for the app's tests and pictures. Index by SliderIndex.
  engine::Checkbox& checkbox(std::size_t slider) const { return *rows_.at(slider).checkbox; }
  engine::Slider& slider(std::size_t slider) const { return *rows_.at(slider).slider; }
  engine::Text& name(std::size_t slider) const { return *rows_.at(slider).name; }
  // The slider's position as a number, above its right end, shown with the slider.
  engine::Text& number(std::size_t slider) const { return *rows_.at(slider).number; }

 private:
  struct Row {
    std::unique_ptr<engine::Checkbox> checkbox;
    std::unique_ptr<engine::Slider> slider;
    engine::Text* name = nullptr;
    engine::Text* number = nullptr;
  };
  // The number and its visibility from the slider's.
  void showNumber(std::size_t slider);
  // A switch was pressed: shows its slider when it is now on, hides it when off.
  void switchPressed(std::size_t slider);

  PerSlider<Row> rows_;
};

}  // namespace riff::app
