// Alerts drawn in the window by the engine itself: a dimmed layer over the whole visible area,
// a box sized to fit it with the title, the message wrapped to the box and a row of buttons.
// An open alert is modal (nothing behind it takes a touch, the wheel or a key), while the
// timers, the frame loop and the sound behind it run on.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform.h"
#include "engine/scene.h"
#include "engine/timers.h"
#include "engine/widgets.h"

namespace riff::engine {

// The width in content units of one line of text at a font size.
using TextWidth = std::function<float(std::string_view text, float size)>;

// A width for text when no font is at hand: 0.62 of the font size per character (UTF-8 code
// point), a little wider than the system font's average, so that lines wrapped by it fit.
float estimatedTextWidth(std::string_view text, float size);

// Breaks text into lines no wider than `width` by `measure`: at spaces, at each line break of
// the text, and inside a word that is wider than a line on its own (never inside a UTF-8
// sequence). Spaces at the breaks are dropped; an empty text gives no lines. A line holds at
// least one character, whatever the width.
std::vector<std::string> wrapText(std::string_view text, float size, float width, const TextWidth& measure);

// How an alert is drawn, in content units.
struct AlertLook {
  float margin = 16;     // at least this between the box and the edges of the visible area
  float maxWidth = 300;  // the box is no wider than this
  float padding = 18;    // inside the box, around what it holds
  float titleSize = 17, messageSize = 14, buttonSize = 15;
  float lineGap = 1.35f;  // line height as a multiple of the font size
  float buttonHeight = 36, buttonGap = 8;
  float cornerRadius = 12;
  Colour dim{0, 0, 0, 0.45f};
  Colour box = Colour::grey(0.95f);
  Colour title = Colour::grey(0.1f), message = Colour::grey(0.2f);
  // The default (last) button, and the others.
  Colour defaultFill{0.16f, 0.42f, 0.85f, 1}, defaultPressed{0.1f, 0.3f, 0.65f, 1}, defaultLabel = kWhite;
  Colour otherFill = Colour::grey(0.82f), otherPressed = Colour::grey(0.68f), otherLabel = Colour::grey(0.1f);
};

// The Dialogs of a window: each alert drawn in a layer of the stage's root that keeps in front
// of the screens, the newest over the others. A tap on a button answers with its index; the
// release of Return (or keypad Enter) pressed while the alert is on top answers with the last
// button, the default ("OK"), and of Escape (or the back key) with the first ("Cancel"); with
// one button both answer it. The answer reaches `answered` through a 0 ms timer, on the event
// thread after the handler that answered has returned; the alert counts as open, and the stage
// stays modal, until then. An alert without buttons shows one "OK", answered as 0. A prompt's
// line of text, under the message, takes the typed text (at most kMaxPromptBytes, control
// characters left out) and Backspace, while the prompt is on top; it shows its end when it is
// longer than the box is wide.
class WindowAlerts final : public Dialogs {
 public:
  static constexpr std::size_t kMaxPromptBytes = 80;

  // The stage and timers must outlive the alerts; `area` is the visible area in content units;
  // `quit` is what requestQuit() calls.
  WindowAlerts(Stage& stage, Timers& timers, Box area, std::function<void()> quit,
               TextWidth measure = estimatedTextWidth, AlertLook look = {});
  // Takes the layer out of the tree and ends the stage's modality; answers not yet delivered
  // are dropped.
  ~WindowAlerts() override;
  WindowAlerts(const WindowAlerts&) = delete;
  WindowAlerts& operator=(const WindowAlerts&) = delete;

  void alert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
             std::function<void(int)> answered) override;
  void prompt(const std::string& title, const std::string& message, const std::string& text,
              const std::vector<std::string>& buttons,
              std::function<void(int, const std::string&)> answered) override;
  std::size_t openAlerts() const override { return shown_.size() + delivering_.size(); }
  void requestQuit() override {
    if (quit_) quit_();
  }

  // Lays every open alert out anew for another visible area (the window was resized).
  void setVisibleArea(Box area);

  // What an open alert is drawn with, for tests and tools.
  struct Parts {
    Group* group = nullptr;  // the alert's group in the layer
    Rect* dim = nullptr;     // over the whole visible area
    Rect* box = nullptr;
    Text* title = nullptr;
    std::vector<Text*> lines;  // the message, one Text a line
    std::vector<Button*> buttons;
    Rect* field = nullptr;  // a prompt's line of text, and what it shows
    Text* entry = nullptr;
  };
  // The alerts on show, oldest first.
  std::vector<Parts> shown() const;
  // The layer that holds them.
  const Group& layer() const { return *layer_; }

 private:
  struct Shown {
    std::string title, message;
    std::vector<std::string> buttons;
    std::function<void(int)> answered;
    Group* group = nullptr;
    Rect* dim = nullptr;
    Rect* box = nullptr;
    Text* titleText = nullptr;
    std::vector<Text*> lines;
    std::vector<std::unique_ptr<Button>> buttonWidgets;
    std::vector<std::string> keysDown;  // Return and Escape pressed while it was on top
    std::optional<std::string> text;    // a prompt's text
    std::function<void(int, const std::string&)> answeredWithText;
    Rect* field = nullptr;
    Text* entry = nullptr;
  };

  void open(std::unique_ptr<Shown> alert);
  // Shows the end of a prompt's text that fits its field, and the caret.
  void showEntry(Shown& alert);

  void layOut(Shown& alert);
  void answer(Shown* alert, int index);
  void key(const KeyEvent& event);
  void updateModal();

  Stage& stage_;
  Timers& timers_;
  Box area_;
  std::function<void()> quit_;
  TextWidth measure_;
  AlertLook look_;
  Group* layer_;
  std::vector<std::unique_ptr<Shown>> shown_;
  std::vector<TimerId> delivering_;
};

}  // namespace riff::engine
