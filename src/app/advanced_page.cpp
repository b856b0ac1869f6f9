/*
 * Lays out the Advanced page as a column of rows and keeps the drawn widgets in step with the
 * settings handed in. The constructor builds the slider rows and then the tuning row. A switch or
 * slider handler first updates the row and then calls the app's callback if one is set, while a
 * tuning arrow only reports its step and leaves the text to showTuning. No copy of the settings is
 * kept, so a number is always read back from its slider.
 */
#include "app/advanced_page.h"

#include <algorithm>
#include <string>

#include "app/tab_drawing.h"

namespace riff::app {

namespace {

constexpr float kTopBarHeight = 40;
constexpr float kNameSize = 14;
constexpr float kNameOffset = 20;  // the name starts this far left of the switch and above the row

// A small rounded switch, narrow enough to leave room for the slider's knob at 0.
constexpr engine::CheckboxLook kSwitchLook{
    36, 20, {0.2f, 0.55f, 1, 1}, engine::Colour::grey(0.55f), engine::kWhite, 2};
constexpr float kKnobSize = 22;
// The rows stand in eight equal spaces under the top bar: the five sliders, then the tuning.
constexpr float kRowSpaces = 8;
constexpr float kArrowWidth = 36, kArrowHeight = 30;
constexpr float kArrowFaceWidth = 11, kArrowFaceHeight = 21;
constexpr float kSmallestChoiceSize = 9;

}  // namespace

// Walks stringNames from its end to put the lowest string first. Each note brings its own leading
// space, which makes two after the name. A tuning equal to none of the named ones falls through to
// its bare name.
std::string tuningChoiceText(const Tuning& tuning) {
  for (const Tuning& named : namedTunings()) {
    if (named != tuning) continue;
    std::vector<std::string> names = stringNames(tuning);
    std::string text = tuning.name() + " ";
    for (auto it = names.rbegin(); it != names.rend(); ++it) text += " " + *it;
    return text;
  }
  return tuning.name();
}

AdvancedPage::AdvancedPage(engine::Stage& stage, engine::Group& page, const VisibleArea& area,
                           const Strings& strings, const AdvancedSettings& settings) {
  const float W = area.width, H = area.height, top = area.top + area.safeTop;
  const float switchX = area.left + 0.1f * W;
  // A slider is placed by its centre: with W = 320 it is 224 long and centred at 176 from the
  // area's left, so it runs from 64 to 288.
  const float sliderLength = 0.7f * W, sliderX = area.left + 0.2f * W + sliderLength / 2;
  engine::SliderLook sliderLook;
  sliderLook.width = sliderLength;
  sliderLook.knobSize = kKnobSize;
  // With H = 440 each space is 50, so row 0 stands 90 below top and the tuning, row 5, 340 below.
  const auto rowAt = [&](std::size_t i) {
    return top + kTopBarHeight + static_cast<float>(i + 1) * (H - kTopBarHeight) / kRowSpaces;
  };
  for (std::size_t i = 0; i < kSliderCount; ++i) {
    const float rowY = rowAt(i);
    Row& row = rows_[i];
    engine::Text& name = page.add<engine::Text>(std::string(strings.sliderNames[i]), kNameSize);
    name.x = switchX - kNameOffset;
    name.y = rowY - kNameOffset;
    name.anchorX = 0;
    name.colour = engine::kWhite;
    row.name = &name;

    row.checkbox =
        std::make_unique<engine::Checkbox>(stage, page, switchX, rowY, settings.on[i], kSwitchLook);
    row.checkbox->track().cornerRadius = kSwitchLook.height / 2;
    row.checkbox->knob().cornerRadius = kSwitchLook.height / 2;
    row.checkbox->onChange = [this, i](bool) { switchPressed(i); };

    row.slider =
        std::make_unique<engine::Slider>(stage, page, sliderX, rowY, settings.positions[i], sliderLook);
    row.slider->track().cornerRadius = sliderLook.trackHeight / 2;
    row.slider->filled().cornerRadius = sliderLook.trackHeight / 2;
    row.slider->knob().cornerRadius = kKnobSize / 2;
    // Must come before showNumber, which copies the slider's visibility to the number.
    row.slider->view().visible = settings.on[i];
    engine::Text& number = page.add<engine::Text>("", kNameSize);
    number.x = sliderX + sliderLength / 2;
    number.y = name.y;
    number.anchorX = 1;
    number.colour = engine::kWhite;
    row.number = &number;
    showNumber(i);
    row.slider->onChange = [this, i](int value) {
      showNumber(i);
      if (onSlide) onSlide(i, value);
    };
  }

  // The tuning: its name as the sliders' are, the selector's arrows at the slider's two ends.
  const float tuningY = rowAt(kSliderCount);
  tuningName_ = &page.add<engine::Text>("Tuning", kNameSize);
  tuningName_->x = switchX - kNameOffset;
  tuningName_->y = tuningY - kNameOffset;
  tuningName_->anchorX = 0;
  tuningName_->colour = engine::kWhite;
  const float backX = switchX, onX = sliderX + sliderLength / 2;
  // Each arrow: the main screen's Back or Forward face over a tap area larger than it.
  const auto arrow = [&](float x, const char* face, int steps) {
    engine::Image& image = page.add<engine::Image>(face, kArrowFaceWidth, kArrowFaceHeight);
    image.x = x;
    image.y = tuningY;
    auto button = std::make_unique<engine::Button>(
        stage, page, x, tuningY, engine::ShapeLook{kArrowWidth, kArrowHeight, kTapColour, kTapPressedColour, 4});
    button->onRelease = [this, steps] {
      if (onTuningStep) onTuningStep(steps);
    };
    return button;
  };
  tuningBack_ = arrow(backX, "UI/backbutton.png", -1);
  tuningOn_ = arrow(onX, "UI/forwardbutton.png", 1);
  // Half an arrow's tap area is taken off at each end: with W = 320 the arrows' centres are 256
  // apart, which leaves 220.
  tuningRoom_ = onX - backX - kArrowWidth;
  tuningText_ = &page.add<engine::Text>("", kNameSize);
  tuningText_->x = (backX + onX) / 2;
  tuningText_->y = tuningY;
  tuningText_->colour = engine::kWhite;
  showTuning(settings.tuning);
}

// Measures at the full size and scales in proportion: a text 275 wide in a room of 220 gets size
// 14 * 220 / 275 = 11.2. The size stops at kSmallestChoiceSize, so a very long text can still
// exceed the room.
void AdvancedPage::showTuning(const Tuning& tuning) {
  tuningText_->text = tuningChoiceText(tuning);
  const float width = tabTextWidth(tuningText_->text, kNameSize);
  tuningText_->size =
      width <= tuningRoom_ ? kNameSize : std::max(kSmallestChoiceSize, kNameSize * tuningRoom_ / width);
}

AdvancedPage::~AdvancedPage() = default;

void AdvancedPage::showNumber(std::size_t slider) {
  Row& row = rows_[slider];
  row.number->text = std::to_string(row.slider->value());
  row.number->visible = row.slider->view().visible;
}

// The row is brought up to date before onSwitch runs, so the callback finds the slider and its
// number already shown or hidden.
void AdvancedPage::switchPressed(std::size_t slider) {
  const bool on = rows_[slider].checkbox->on();
  rows_[slider].slider->view().visible = on;
  showNumber(slider);
  if (onSwitch) onSwitch(slider, on);
}

void AdvancedPage::show(const AdvancedSettings& settings) {
  for (std::size_t i = 0; i < kSliderCount; ++i) {
    Row& row = rows_[i];
    row.slider->setValue(settings.positions[i]);
    row.checkbox->setOn(settings.on[i]);
    row.slider->view().visible = settings.on[i];
    // Last in the row, since it reads both the value and the visibility set above.
    showNumber(i);
  }
  showTuning(settings.tuning);
}

}  // namespace riff::app
