// The Advanced page: a switch, a name and a slider for each of the five style sliders, and under
// them the tuning the riffs are played in, a selector stepped with its arrows (or the Left and
// Right keys). A slider that is switched on hands its position to the next Create; one that is
// off leaves that value to chance and is hidden. What OK, Cancel and the back keys do is the session's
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
#include "generator/tuning.h"
#include "style/sliders.h"

namespace riff::app {

// What the tuning selector shows: a named tuning's name and its notes from the lowest string
// ("drop-c  C G C F A D"); another tuning's name, which is its notes.
std::string tuningChoiceText(const Tuning& tuning);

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
  // An arrow of the tuning selector was tapped: -1 the one back, 1 the one on.
  std::function<void(int steps)> onTuningStep;

  // Shows the settings again: each slider's position, its switch (without the switch's
  // handler) and its shown or hidden state, and the tuning.
  void show(const AdvancedSettings& settings);
  // Shows a tuning in the selector, its text made smaller when it would not fit between the arrows.
  void showTuning(const Tuning& tuning);

  // The widgets of a slider, for the app's tests and pictures. Index by SliderIndex.
  engine::Checkbox& checkbox(std::size_t slider) const { return *rows_.at(slider).checkbox; }
  engine::Slider& slider(std::size_t slider) const { return *rows_.at(slider).slider; }
  engine::Text& name(std::size_t slider) const { return *rows_.at(slider).name; }
  // The slider's position as a number, above its right end, shown with the slider.
  engine::Text& number(std::size_t slider) const { return *rows_.at(slider).number; }
  // The tuning row: its name, the selector's text and its two arrows' tap areas.
  engine::Text& tuningName() const { return *tuningName_; }
  engine::Text& tuningText() const { return *tuningText_; }
  engine::Button& tuningBack() const { return *tuningBack_; }
  engine::Button& tuningOn() const { return *tuningOn_; }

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
  engine::Text* tuningName_ = nullptr;
  engine::Text* tuningText_ = nullptr;
  std::unique_ptr<engine::Button> tuningBack_, tuningOn_;
  float tuningRoom_ = 0;  // the width between the arrows
};

}  // namespace riff::app
