/*
 * Shows alerts and text prompts in a layer of the stage and reports each answer through a
 * zero-delay timer. alert() and prompt() fill a Shown and hand it to open(), which lays it out and
 * puts it at the end of shown_, where key() finds the one that gets the keys. A button's release
 * or a key leads to answer(), which takes the alert down at once but leaves the callback to the
 * timer, whose id waits in delivering_. updateModal() must run after each change to these lists,
 * so that the stage's modal layer agrees with them.
 */
#include "engine/alerts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace riff::engine {

namespace {

constexpr std::string_view kEllipsis = "\u2026";
constexpr std::size_t kMaxTitleLines = 2;

bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the UTF-8 sequence that starts at `at`.
std::size_t codePointLength(std::string_view text, std::size_t at) {
  // The first byte is taken whatever it is, so the length is at least 1 and a loop that steps by
  // it always advances, even on a stray continuation byte.
  std::size_t end = at + 1;
  while (end < text.size() && continuationByte(text[end])) ++end;
  return end - at;
}

// Drops whole code points from the end of `line` until it fits with an ellipsis after it.
std::string withEllipsis(std::string line, float size, float width, const TextWidth& measure) {
  // The ellipsis is measured with the line. When not even the ellipsis fits, the line runs empty
  // and the ellipsis is returned alone.
  while (!line.empty() && measure(line + std::string(kEllipsis), size) > width) {
    // Steps back to the first byte of the last character: for the bytes 61 C3 A9, last goes from 2
    // to 1 and the erase leaves 61.
    std::size_t last = line.size() - 1;
    while (last > 0 && continuationByte(line[last])) --last;
    line.erase(last);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + std::string(kEllipsis);
}

// Keeps at most `most` lines; the last one kept ends in an ellipsis when lines were dropped.
void keepLines(std::vector<std::string>& lines, std::size_t most, float size, float width,
               const TextWidth& measure) {
  if (lines.size() <= most) return;
  lines.resize(most);
  // With most at 0 no line is left to carry the ellipsis, and back() on an empty vector would be
  // undefined.
  if (most > 0) lines.back() = withEllipsis(lines.back(), size, width, measure);
}

bool isReturn(const std::string& key) { return key == "return" || key == "keypad enter"; }
bool isEscape(const std::string& key) { return key == "escape" || key == "back"; }

// Whether text ends on a whole UTF-8 character (its last sequence is complete).
bool wholeUtf8(const std::string& text) {
  std::size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  // No lead byte was found: an empty text is whole, one made only of continuation bytes is not.
  if (start == 0) return start == text.size();
  const auto lead = static_cast<unsigned char>(text[start - 1]);
  // The lead byte tells how long the sequence should be. A text ending in E2 82 has a lead that
  // asks for 3 bytes and only 2 are there, so it is not whole.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return text.size() - (start - 1) >= length;
}

}  // namespace

// Stands in when the constructor is given no measure. It counts code points, not bytes: "café" at
// size 10 is 4 * 0.62 * 10 = 24.8 wide, though it has 5 bytes.
float estimatedTextWidth(std::string_view text, float size) {
  const auto points = std::count_if(text.begin(), text.end(), [](char c) { return !continuationByte(c); });
  return static_cast<float>(points) * 0.62f * size;
}

// Fills each line with as many words as fit. Runs of blanks become one space, and empty paragraphs
// give no line, so an empty text gives an empty list. With estimatedTextWidth, size 10 and width
// 40, a line holds 6 characters: "one two three" becomes three lines, since "one two" would be
// 43.4 wide.
std::vector<std::string> wrapText(std::string_view text, float size, float width, const TextWidth& measure) {
  std::vector<std::string> lines;
  const auto fits = [&](const std::string& line) { return measure(line, size) <= width; };
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view paragraph = text.substr(start, end - start);
    start = end + 1;

    std::string current;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      if (paragraph[at] == ' ' || paragraph[at] == '\t' || paragraph[at] == '\r') {
        ++at;
        continue;
      }
      std::size_t wordEnd = at;
      while (wordEnd < paragraph.size() && paragraph[wordEnd] != ' ' && paragraph[wordEnd] != '\t' &&
             paragraph[wordEnd] != '\r')
        ++wordEnd;
      const std::string word(paragraph.substr(at, wordEnd - at));
      at = wordEnd;
      if (const std::string joined = current.empty() ? word : current + " " + word; fits(joined)) {
        current = joined;
        continue;
      }
      if (!current.empty()) lines.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is emptied before it is used again.
      current.clear();
      if (fits(word)) {
        current = word;
        continue;
      }
      // A word wider than a line: as much of it on each line as fits, whole code points.
      for (std::size_t i = 0; i < word.size();) {
        const std::size_t n = codePointLength(word, i);
        std::string longer = current + word.substr(i, n);
        // A line takes at least one code point even when that alone is too wide; without the test
        // for empty, empty lines would be added. The tail of the word stays in current, so the
        // next word can join it.
        if (!current.empty() && !fits(longer)) {
          lines.push_back(std::move(current));
          longer = word.substr(i, n);
        }
        current = std::move(longer);
        i += n;
      }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    if (end == text.size()) break;
  }
  return lines;
}

// ---- WindowAlerts

WindowAlerts::WindowAlerts(Stage& stage, Timers& timers, Box area, std::function<void()> quit,
                           TextWidth measure, AlertLook look)
    : stage_(stage),
      timers_(timers),
      area_(area),
      quit_(std::move(quit)),
      measure_(measure ? std::move(measure) : TextWidth(estimatedTextWidth)),
      look_(look),
      layer_(&stage.root().add<Group>()) {
  layer_->name = "alerts";
  layer_->keepsInFront = true;
  layer_->toFront();
}

// Pending deliveries are cancelled first, because their callbacks hold this object; their answers
// are then not reported. The stage's key handler holds it too, so it is taken back if this layer
// is still the modal one.
WindowAlerts::~WindowAlerts() {
  for (const TimerId id : delivering_) timers_.cancel(id);
  delivering_.clear();
  shown_.clear();  // their buttons before the layer
  if (stage_.modal() == layer_) stage_.setModal(nullptr, {});
  if (Group* parent = layer_->parent()) parent->remove(*layer_);
}

void WindowAlerts::alert(const std::string& title, const std::string& message,
                         const std::vector<std::string>& buttons, std::function<void(int)> answered) {
  auto shown = std::make_unique<Shown>();
  shown->title = title;
  shown->message = message;
  shown->buttons = buttons;
  shown->answered = std::move(answered);
  open(std::move(shown));
}

void WindowAlerts::prompt(const std::string& title, const std::string& message, const std::string& text,
                          const std::vector<std::string>& buttons,
                          std::function<void(int, const std::string&)> answered) {
  auto shown = std::make_unique<Shown>();
  shown->title = title;
  shown->message = message;
  shown->buttons = buttons;
  // Setting text, even to an empty string, is what makes this a prompt: layOut() adds the entry
  // field and key() edits only when it is set.
  shown->text = text.substr(0, kMaxPromptBytes);
  shown->answeredWithText = std::move(answered);
  open(std::move(shown));
}

void WindowAlerts::open(std::unique_ptr<Shown> shown) {
  // At least one button is needed: layOut() divides by their number, and key() answers with the
  // last one's index.
  if (shown->buttons.empty()) shown->buttons = {"OK"};
  shown->group = &layer_->add<Group>();
  shown->group->name = "alert";
  layOut(*shown);
  // Each Shown stays at its own address while the vector grows, so the pointers held by its
  // buttons' handlers remain good.
  shown_.push_back(std::move(shown));
  // Over whatever was put in front since the last alert.
  layer_->toFront();
  updateModal();
}

// Lays out every open alert again. The typed text and the keys held down are kept in Shown,
// outside what layOut() clears, so they survive.
void WindowAlerts::setVisibleArea(Box area) {
  area_ = area;
  for (const auto& shown : shown_) layOut(*shown);
}

// Builds an alert's objects from nothing, so it serves for both opening and a changed area. The
// heights of title, field and buttons are settled first, the message gets what is left, and then
// everything is placed from the top down. Pointers to the alert's earlier objects are dead after
// this.
void WindowAlerts::layOut(Shown& alert) {
  alert.buttonWidgets.clear();  // before the objects they point to
  alert.group->clear();
  alert.lines.clear();
  const AlertLook& k = look_;
  const Box& a = area_;
  const float centreX = a.left + a.width / 2, centreY = a.top + a.height / 2;

  alert.dim = &alert.group->add<Rect>(a.width, a.height);
  alert.dim->x = centreX;
  alert.dim->y = centreY;
  alert.dim->fill = k.dim;

  // In a very small area the width stays at least 1, and the padding takes at most a quarter on
  // each side, so at least half the box is left for text.
  const float boxWidth = std::max(1.f, std::min(k.maxWidth, a.width - 2 * k.margin));
  const float padding = std::min(k.padding, boxWidth / 4);
  const float inner = boxWidth - 2 * padding;
  const float maxHeight = std::max(1.f, a.height - 2 * k.margin);

  // The buttons side by side when every label fits its share of the row, else one a row.
  const std::size_t n = alert.buttons.size();
  const float labelInset = 8;
  // With inner 300, a gap of 10 and two buttons, each is (300 - 10) / 2 = 145 wide and its label
  // may take 145 - 16 = 129.
  float buttonWidth = (inner - static_cast<float>(n - 1) * k.buttonGap) / static_cast<float>(n);
  bool row = true;
  for (const std::string& label : alert.buttons)
    if (measure_(label, k.buttonSize) > buttonWidth - 2 * labelInset) row = false;
  if (!row) buttonWidth = inner;
  const float buttonsHeight =
      row ? k.buttonHeight : static_cast<float>(n) * k.buttonHeight + static_cast<float>(n - 1) * k.buttonGap;

  const float titleLine = k.titleSize * k.lineGap, messageLine = k.messageSize * k.lineGap;
  std::vector<std::string> titleLines = wrapText(alert.title, k.titleSize, inner, measure_);
  keepLines(titleLines, kMaxTitleLines, k.titleSize, inner, measure_);
  std::vector<std::string> messageLines = wrapText(alert.message, k.messageSize, inner, measure_);
  const float titleGap = !titleLines.empty() && !messageLines.empty() ? 6.f : 0.f;
  const float buttonsGap = 16;
  const float fieldGap = 10, fieldHeight = k.messageSize * 2.2f;
  const float field = alert.text ? fieldGap + fieldHeight : 0.f;
  // The height of everything but the message lines, which must be known before the message can be
  // cut to fit.
  const float fixed = 2 * padding + static_cast<float>(titleLines.size()) * titleLine + titleGap + field +
                      buttonsGap + buttonsHeight;
  // As many lines of the message as the window has room for.
  const float room = std::floor((maxHeight - fixed) / messageLine);
  // The sign is tested before the cast, since a negative float has no defined value as a size_t.
  // With maxHeight 400, fixed 250 and lines of 40, room is 3; with no room the message is left out
  // entirely.
  keepLines(messageLines, room > 0 ? static_cast<std::size_t>(room) : 0, k.messageSize, inner, measure_);

  const float boxHeight = fixed + static_cast<float>(messageLines.size()) * messageLine;
  alert.box = &alert.group->add<Rect>(boxWidth, boxHeight);
  alert.box->x = centreX;
  alert.box->y = centreY;
  alert.box->fill = k.box;
  alert.box->cornerRadius = k.cornerRadius;

  // The top of the next piece. Objects are placed by their centres, so each adds half its height
  // to y, and y then moves on by the full height.
  float y = centreY - boxHeight / 2 + padding;
  const auto addLine = [&](const std::string& text, float size, float height, Colour colour) {
    Text& line = alert.group->add<Text>(text, size);
    line.x = centreX;
    line.y = y + height / 2;
    line.colour = colour;
    y += height;
    return &line;
  };
  alert.titleText = nullptr;
  for (const std::string& line : titleLines) {
    Text* text = addLine(line, k.titleSize, titleLine, k.title);
    // Only the first line of a wrapped title is kept here; it stays null when the title is empty.
    if (alert.titleText == nullptr) alert.titleText = text;
  }
  y += titleGap;
  for (const std::string& line : messageLines)
    alert.lines.push_back(addLine(line, k.messageSize, messageLine, k.message));
  alert.field = nullptr;
  alert.entry = nullptr;
  if (alert.text) {
    y += fieldGap;
    alert.field = &alert.group->add<Rect>(inner, fieldHeight);
    alert.field->x = centreX;
    alert.field->y = y + fieldHeight / 2;
    alert.field->fill = kWhite;
    alert.field->stroke = k.otherFill;
    alert.field->strokeWidth = 1;
    alert.field->cornerRadius = 4;
    alert.entry = &alert.group->add<Text>("", k.messageSize);
    alert.entry->anchorX = 0;
    // Starts 6 in from the field's left edge; showEntry() takes 12 off the field's width to leave
    // the same space on the right.
    alert.entry->x = centreX - inner / 2 + 6;
    alert.entry->y = alert.field->y;
    alert.entry->colour = k.title;
    // Must come after both field and entry are set, since showEntry() measures against the field.
    showEntry(alert);
    y += fieldHeight;
  }
  y += buttonsGap;

  const float left = centreX - inner / 2;
  for (std::size_t i = 0; i < n; ++i) {
    // The last button is the default one, the same that the return key chooses in key().
    const bool isDefault = i + 1 == n;
    ShapeLook shape;
    shape.width = buttonWidth;
    shape.height = k.buttonHeight;
    shape.fill = isDefault ? k.defaultFill : k.otherFill;
    shape.pressedFill = isDefault ? k.defaultPressed : k.otherPressed;
    shape.cornerRadius = 8;
    LabelLook label;
    label.size = k.buttonSize;
    // Only stacked buttons can need this: a row is used only when every label fits.
    label.text = measure_(alert.buttons[i], k.buttonSize) > buttonWidth - 2 * labelInset
                     ? withEllipsis(alert.buttons[i], k.buttonSize, buttonWidth - 2 * labelInset, measure_)
                     : alert.buttons[i];
    label.colour = isDefault ? k.defaultLabel : k.otherLabel;
    label.pressedColour = label.colour;
    // In a row with inner 300, two buttons of 145 and a gap of 10, the centres lie 72.5 and 227.5
    // from the left edge.
    const float x =
        row ? left + buttonWidth / 2 + static_cast<float>(i) * (buttonWidth + k.buttonGap) : centreX;
    const float top = row ? y : y + static_cast<float>(i) * (k.buttonHeight + k.buttonGap);
    auto button = std::make_unique<Button>(stage_, *alert.group, x, top + k.buttonHeight / 2, shape, label);
    const int index = static_cast<int>(i);
    // The handler's pointer is only compared with the alerts in shown_ until answer() finds it
    // there, so an alert already closed is not reached through it.
    Shown* which = &alert;
    button->onRelease = [this, which, index] { answer(which, index); };
    alert.buttonWidgets.push_back(std::move(button));
  }
}

// Closes the alert at once and leaves its callback to a timer, so the caller's code does not run
// inside the button or key handling that gave the answer. A second answer to the same alert is
// ignored.
void WindowAlerts::answer(Shown* alert, int index) {
  const auto it = std::ranges::find_if(shown_, [alert](const auto& s) { return s.get() == alert; });
  if (it == shown_.end()) return;  // answered already
  // Takes ownership before the erase, which would otherwise destroy the alert while its callbacks,
  // text and group are still needed.
  const std::unique_ptr<Shown> closed = std::move(*it);
  shown_.erase(it);
  std::function<void(int)> answered = std::move(closed->answered);
  if (closed->answeredWithText) {
    // A prompt's callback is wrapped to take only the index. The text is copied into it, because
    // closed is gone by the time the timer runs.
    answered = [withText = std::move(closed->answeredWithText), text = *closed->text](int button) {
      withText(button, text);
    };
  }
  closed->buttonWidgets.clear();
  layer_->remove(*closed->group);

  // The callback needs its own timer's id, known only once after() returns, so it reads it through
  // a shared pointer filled in afterwards. This relies on after() not running the callback before
  // it returns.
  auto id = std::make_shared<TimerId>(0);
  *id = timers_.after(0, [this, id, index, answered = std::move(answered)] {
    // The delivery is struck off and the modal state updated before the caller's callback, which
    // may open another alert. The callback comes last, and nothing of this object is used after
    // it.
    std::erase(delivering_, *id);
    updateModal();
    if (answered) answered(index);
  });
  delivering_.push_back(*id);
  updateModal();
}

// Gives keys to the newest alert only. A prompt first takes typed text and backspace; what remains
// is return for the last button and escape for the first, each acting on release.
void WindowAlerts::key(const KeyEvent& event) {
  if (shown_.empty()) return;  // an answer on its way: the key is swallowed
  Shown& top = *shown_.back();
  if (top.text && event.phase == KeyEvent::KeyPhase::down) {
    if (event.keyName == kTypedText) {
      for (const char c : event.text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control characters are dropped, while bytes from 0x80 up pass, so UTF-8 text gets
        // through. The limit counts bytes: with one byte of room, a three-byte character leaves
        // only its first byte, which the loop below removes.
        if (byte >= 0x20 && byte != 0x7f && top.text->size() < kMaxPromptBytes) *top.text += c;
      }
      // A character cut by the limit goes whole.
      while (!top.text->empty() && !wholeUtf8(*top.text)) top.text->pop_back();
      showEntry(top);
      return;
    }
    if (event.keyName == "backspace" && !top.text->empty()) {
      // The last character, with every continuation byte of it.
      while (top.text->size() > 1 && (static_cast<unsigned char>(top.text->back()) & 0xC0) == 0x80)
        top.text->pop_back();
      top.text->pop_back();
      showEntry(top);
      return;
    }
  }
  const bool ok = isReturn(event.keyName), cancel = isEscape(event.keyName);
  if (!ok && !cancel) return;
  const auto seen = std::ranges::find(top.keysDown, event.keyName);
  if (event.phase == KeyEvent::KeyPhase::down) {
    // Noted once, however often a held key repeats its down event.
    if (seen == top.keysDown.end()) top.keysDown.push_back(event.keyName);
    return;
  }
  // Only a key pressed while this alert was on top answers it, on its release, so that the
  // release of the key that opened it, or of one pressed for an alert before, does not.
  if (seen == top.keysDown.end()) return;
  // With a single button both keys give index 0.
  answer(&top, ok ? static_cast<int>(top.buttons.size()) - 1 : 0);
}

void WindowAlerts::showEntry(Shown& alert) {
  if (alert.entry == nullptr) return;
  const float room = alert.field->width - 12;
  std::string shown = *alert.text + "|";
  // The end of the text, after an ellipsis, when the whole is wider than the field.
  std::size_t from = 0;
  // Drops one character at a time from the front. If five characters fit, "hello|" is tried, then
  // "…ello|", and "…llo|" is shown. Only the display is cut; the text itself stays whole.
  while (from < alert.text->size() && measure_(shown, look_.messageSize) > room) {
    ++from;
    while (from < alert.text->size() && (static_cast<unsigned char>((*alert.text)[from]) & 0xC0) == 0x80)
      ++from;
    shown = "\u2026" + alert.text->substr(from) + "|";
  }
  alert.entry->text = shown;
}

void WindowAlerts::updateModal() {
  if (openAlerts() > 0) {
    // Set only when the layer is not modal already. In the other branch the modal is cleared only
    // if it is this layer, so one set by other code is left alone.
    if (stage_.modal() != layer_) stage_.setModal(layer_, [this](const KeyEvent& event) { key(event); });
  } else if (stage_.modal() == layer_) {
    stage_.setModal(nullptr, {});
  }
}

// Lists the open alerts from oldest to newest. The pointers hold only until the alert is laid out
// again or answered.
std::vector<WindowAlerts::Parts> WindowAlerts::shown() const {
  std::vector<Parts> parts;
  for (const auto& s : shown_) {
    Parts p{s->group, s->dim, s->box, s->titleText, s->lines, {}, s->field, s->entry};
    for (const auto& b : s->buttonWidgets) p.buttons.push_back(b.get());
    parts.push_back(std::move(p));
  }
  return parts;
}

}  // namespace riff::engine
