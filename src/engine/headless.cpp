/*
 * Stands in for the outside world in tests: time, sound and dialogs keep their state in memory,
 * and touches go straight to the stage. Time is the link between them: advancing the virtual clock
 * runs the timers, which deliver the scripted dialog answers, and a loop's position is worked out
 * from the same clock when asked for. Sound calls leave a text line even when they have no other
 * effect, so a test can compare the whole sequence. Waiting dialogs bypass the timers and are
 * answered by a direct call.
 */
#include "engine/headless.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace riff::engine {

// ---- VirtualClock

namespace {

void checkStep(double ms) {
  // NaN needs its own test because `NaN < 0` is false.
  if (std::isnan(ms) || ms < 0) throw std::invalid_argument("a virtual clock only moves forward");
}

}  // namespace

void VirtualClock::advance(double ms) {
  checkStep(ms);
  now_ += ms;
}

void VirtualClock::advance(double ms, Timers& timers) {
  checkStep(ms);
  const double end = now_ + ms;
  // The next due time is read again after each run, so timers made by an action are met in the
  // same advance. From 100 by 50 with timers due at 90 and 120, the first fires at 100, the second
  // at 120, and the clock ends at 150.
  for (auto next = timers.nextDue(); next && *next <= end; next = timers.nextDue()) {
    // An overdue timer must not pull the clock back.
    now_ = std::max(now_, *next);
    timers.runDue();
  }
  now_ = end;
}

// ---- RecordingAudio

Audio::Sound RecordingAudio::load(const std::filesystem::path& file) {
  std::error_code error;
  // The overload with an error code reports failure as false instead of throwing; a failed load
  // uses up no number.
  const Sound sound = std::filesystem::is_regular_file(file, error) ? ++last_ : 0;
  lines.push_back("load " + file.filename().string() + " -> " + std::to_string(sound));
  if (sound != 0) sounds_[sound] = -1;
  return sound;
}

void RecordingAudio::play(Sound sound, int channel, int loops) {
  lines.push_back("play " + std::to_string(sound) + " channel " + std::to_string(channel) + " loops " +
                  std::to_string(loops));
}

void RecordingAudio::setVolume(int channel, float volume) {
  // A stream writes 0.5 where std::to_string would write 0.500000.
  std::ostringstream line;
  line << "volume " << channel << ' ' << volume;
  lines.push_back(line.str());
}

void RecordingAudio::stopAll() {
  lines.emplace_back("stop all");
  loop_.reset();
}

void RecordingAudio::release(Sound sound) {
  lines.push_back("release " + std::to_string(sound));
  sounds_.erase(sound);
  if (sound == looping_) loop_.reset();
}

Audio::Sound RecordingAudio::loadSamples(const std::vector<std::int16_t>& samples, int channels) {
  // The channel count is tested first, so a count of 0 never reaches the modulo.
  if ((channels != 1 && channels != 2) || samples.size() % static_cast<std::size_t>(channels) != 0) {
    lines.push_back("samples " + std::to_string(samples.size()) + " channels " + std::to_string(channels) +
                    " -> 0");
    return 0;
  }
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  const Sound sound = frames == 0 ? 0 : ++last_;
  lines.push_back("samples " + std::to_string(frames) + (channels == 2 ? " stereo" : "") + " -> " +
                  std::to_string(sound));
  if (sound != 0) {
    sounds_[sound] = static_cast<std::int64_t>(frames);
    given_[sound] = {samples, channels};
  }
  return sound;
}

const RecordingAudio::Samples* RecordingAudio::given(Sound sound) const {
  const auto found = given_.find(sound);
  return found == given_.end() ? nullptr : &found->second;
}

void RecordingAudio::playLoop(Sound sound, std::int64_t loopFrom) {
  lines.push_back("loop " + std::to_string(sound) + " from " + std::to_string(loopFrom));
  const auto found = sounds_.find(sound);
  // An unknown or released sound leaves the loop already playing as it was.
  if (found == sounds_.end()) return;
  const std::int64_t length = found->second;
  Loop loop{clock_ != nullptr ? clock_->nowMs() : 0, std::nullopt};
  // A start outside the sound means play once: with 100 frames, 99 still loops, while 100 or -1
  // ends after frame 100.
  if (length >= 0 && (loopFrom < 0 || loopFrom >= length)) loop.endsAt = length;
  loop_ = loop;
  looping_ = sound;
}

std::optional<std::int64_t> RecordingAudio::loopPosition() const {
  if (!loop_) return std::nullopt;
  const double ms = clock_ != nullptr ? clock_->nowMs() - loop_->startMs : 0;
  // The small addition keeps a product that rounding left just under a whole frame from losing
  // that frame. The count is not wrapped at the loop's end; it keeps growing with time.
  const auto played = static_cast<std::int64_t>(std::floor(ms * kSampleRate / 1000.0 + 1e-9));
  if (loop_->endsAt && played >= *loop_->endsAt) return std::nullopt;
  return played;
}

void RecordingAudio::stopLoop() {
  lines.emplace_back("stop loop");
  loop_.reset();
}

// ---- ScriptedDialogs

void ScriptedDialogs::alert(const std::string& title, const std::string& message,
                            const std::vector<std::string>& buttons, std::function<void(int)> answered) {
  alerts.push_back({title, message, buttons});
  if (answers.empty()) {
    waiting_.push_back(std::move(answered));
    return;
  }
  const int answer = answers.front();
  answers.pop_front();
  ++*delivering_;
  // The timer shares the counter and does not capture `this`, so it touches no member of the
  // dialogs. The count drops before the callback runs, which therefore no longer sees its own
  // alert as open.
  timers_.after(0, [answered = std::move(answered), answer, delivering = delivering_] {
    --*delivering;  // closed by its answer
    if (answered) answered(answer);
  });
}

void ScriptedDialogs::prompt(const std::string& title, const std::string& message, const std::string& text,
                             const std::vector<std::string>& buttons,
                             std::function<void(int, const std::string&)> answered) {
  // The text is settled when the prompt is shown, even if its button answer comes much later.
  std::string answer = text;
  if (!typed.empty()) {
    answer = typed.front();
    typed.pop_front();
  }
  alert(title, message, buttons, [answered = std::move(answered), answer](int button) {
    if (answered) answered(button, answer);
  });
  // `alert` only queues the answer, so the last entry is still this prompt's.
  alerts.back().text = text;
}

void ScriptedDialogs::answerWaiting(int index) {
  if (waiting_.empty()) throw std::logic_error("no alert waits for an answer");
  // Taken off the queue before it is called, so the callback may itself show alerts or answer the
  // next one.
  const std::function<void(int)> answered = std::move(waiting_.front());
  waiting_.pop_front();
  if (answered) answered(index);
}

// ---- Touch helpers

void tap(Stage& stage, float x, float y) {
  stage.handle(TouchEvent{Phase::began, x, y});
  stage.handle(TouchEvent{Phase::ended, x, y});
}

void drag(Stage& stage, Point from, Point to, int steps) {
  steps = std::max(1, steps);
  stage.handle(TouchEvent{Phase::began, from.x, from.y});
  for (int i = 1; i <= steps; ++i) {
    // From 0 to 100 in 4 steps the moves land on 25, 50, 75 and 100.
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    stage.handle(TouchEvent{Phase::moved, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
  }
  stage.handle(TouchEvent{Phase::ended, to.x, to.y});
}

}  // namespace riff::engine
