#include "app/practice_playback.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace riff::app {

bool practising(const Practice& p, int own) {
  return p.loop || p.trainer || p.click || p.countIn || p.drummer || p.bar != 0 || p.tempo != own;
}

Take buildTake(PracticeSounds& sounds, const Riff& riff, int tempo, const Practice& practice,
               const BarReady& ready) {
  const GuitarPass guitar = sounds.guitar(riff, tempo, ready);
  std::vector<std::int16_t> drums;
  if (practice.drummer) drums = sounds.drums(riff, tempo, practice.bar);
  Take take = practiceTake(guitar, drums, {practice.bar, practice.countIn, practice.click});
  if (!practice.loop) {
    // Twice through, as Play plays a riff.
    const auto frame = [&take](std::size_t at) {
      return take.samples.begin() + static_cast<std::ptrdiff_t>(at * kChannels);
    };
    const std::vector<std::int16_t> again(frame(take.loopStart), frame(take.loopEnd));
    take.samples.insert(take.samples.end(), again.begin(), again.end());
  }
  return take;
}

// What a recording on a worker shares with the playback that asked for it.
struct PracticePlayback::Shared {
  std::atomic<bool> stop{false};      // read by the worker: the recording ends at its next bar
  std::function<void(Take)> deliver;  // on the event thread; empty once the playback dropped it
};

PracticePlayback::PracticePlayback(engine::Audio& audio, engine::Timers& timers, Background* background,
                                   PracticeSounds& sounds, TabObjects& tab, const TabStyle& style)
    : audio_(audio), timers_(timers), background_(background), sounds_(sounds), tab_(tab), style_(style) {}

PracticePlayback::~PracticePlayback() {
  if (shared_) shared_->stop = true;
  cancelTimers();
  if (sound_ != 0) audio_.release(sound_);
}

std::optional<int> PracticePlayback::tempo() const {
  return playing_ ? std::optional<int>(take_.tempo) : std::nullopt;
}

void PracticePlayback::cancelTimers() {
  timers_.cancel(stepTimer_);
  timers_.cancel(busyTimer_);
  stepTimer_ = busyTimer_ = 0;
}

void PracticePlayback::play(const Riff& riff, const Practice& practice) {
  stop();
  riff_ = riff;
  practice_ = practice;
  passesBefore_ = 0;
  recording_ = true;
  makeTake(0, [this](Take take) {
    recording_ = false;
    timers_.cancel(busyTimer_);
    busyTimer_ = 0;
    if (busyShown_) {
      busyShown_ = false;
      if (onBusy) onBusy(false);
    }
    start(std::move(take));
  });
  // A take made at once has started by now; one recording shows the overlay after a while.
  if (recording_) {
    busyTimer_ = timers_.after(kBusyAfterMs, [this] {
      busyTimer_ = 0;
      busyShown_ = true;
      if (onBusy) onBusy(true);
    });
  }
}

void PracticePlayback::makeTake(int pass, std::function<void(Take)> then) {
  const int tempo = passTempo(practice_, riff_.tempo, pass);
  Practice settings = practice_;
  settings.countIn = practice_.countIn && pass == 0;  // the trainer's later takes go straight on
  const bool inMemory =
      sounds_.hasGuitar(riff_, tempo) && (!settings.drummer || sounds_.hasDrums(riff_, tempo, settings.bar));
  if (background_ == nullptr || inMemory) {
    then(buildTake(sounds_, riff_, tempo, settings));
    return;
  }
  if (shared_) shared_->stop = true;  // one recording at a time is worth waiting for
  auto shared = std::make_shared<Shared>();
  shared->deliver = std::move(then);
  shared_ = shared;
  PracticeSounds& sounds = sounds_;
  background_->start([shared, &sounds, riff = riff_, tempo, settings](const Background::Post& post) {
    Take take =
        buildTake(sounds, riff, tempo, settings, [shared](int, const GuitarPass&) { return !shared->stop; });
    post([shared, take = std::move(take)]() mutable {
      if (!shared->stop && shared->deliver) shared->deliver(std::move(take));
    });
  });
}

void PracticePlayback::start(Take take) {
  const engine::Audio::Sound before = sound_;
  sound_ = audio_.loadSamples(take.samples, kChannels);
  if (sound_ == 0) {  // no loop in this audio: nothing to play
    sound_ = before;
    end();
    return;
  }
  take_ = std::move(take);
  // The first take loops after its count-in; the trainer's next ones from their start.
  audio_.playLoop(sound_, practice_.loop ? static_cast<std::int64_t>(take_.loopStart) : -1);
  if (before != 0) audio_.release(before);
  steps_ = passLight(riff_, take_.tempo, practice_.bar);
  playing_ = true;
  currentPass_ = 0;
  next_.reset();
  nextAsked_ = false;
  timers_.cancel(stepTimer_);
  stepTimer_ = 0;
  step();
}

void PracticePlayback::step() {
  stepTimer_ = 0;
  const std::optional<std::int64_t> position = audio_.loopPosition();
  if (!position) {
    end();
    return;
  }
  const auto length = static_cast<std::int64_t>(take_.frames());
  const auto loopStart = static_cast<std::int64_t>(take_.loopStart);
  const engine::LoopPlace place = engine::loopPlace(*position, length, practice_.loop ? loopStart : -1);
  const std::int64_t passLength = steps_.empty() ? 0 : steps_.back().sample;
  std::int64_t wait = 0;  // samples to the next step
  if (place.sample < loopStart || passLength <= 0) {
    light(0);  // the count-in
    wait = loopStart - place.sample;
  } else {
    const std::int64_t into = place.sample - loopStart;
    const std::int64_t within = into % passLength;
    currentPass_ = practice_.loop ? static_cast<int>(place.pass) : static_cast<int>(into / passLength);
    std::size_t i = 0;
    while (i + 1 < steps_.size() && steps_[i + 1].sample <= within) ++i;
    light(steps_[i].event + 1);
    wait = (i + 1 < steps_.size() ? steps_[i + 1].sample : passLength) - within;
  }
  // The trainer: the next pass's take made while this one plays, and started at the first step
  // of a pass after it is ready.
  if (practice_.trainer && practice_.loop) {
    if (next_ && currentPass_ >= 1) {
      passesBefore_ += currentPass_;
      Take next = std::move(*next_);
      start(std::move(next));
      return;
    }
    const int nextPass = pass() + 1;
    if (!nextAsked_ && passTempo(practice_, riff_.tempo, nextPass) != take_.tempo) {
      nextAsked_ = true;
      makeTake(nextPass, [this](Take take) { next_ = std::move(take); });
    }
  }
  // A little after the step's first sample, so that the position has reached it.
  const double ms =
      static_cast<double>(std::max<std::int64_t>(wait, 1)) * 1000.0 / engine::Audio::kSampleRate + 0.1;
  stepTimer_ = timers_.after(ms, [this] { step(); });
}

void PracticePlayback::light(int event) {
  for (const TabEvent& e : tab_.events) {
    if (e.number == nullptr) break;
    e.number->colour = style_.fontColour;
  }
  if (const TabEvent* drawn = tab_.event(event); drawn != nullptr && drawn->number != nullptr)
    drawn->number->colour = style_.highlightColour;
  if (event != lit_) {
    lit_ = event;
    if (event > 0 && onLight) onLight(event);
  }
}

void PracticePlayback::end() {
  const bool was = playing_;
  playing_ = false;
  cancelTimers();
  light(0);
  if (sound_ != 0) audio_.release(sound_);
  sound_ = 0;
  if (was && onEnd) onEnd();
}

void PracticePlayback::stop() {
  if (shared_) {
    shared_->stop = true;
    shared_->deliver = nullptr;
    shared_.reset();
  }
  recording_ = false;
  if (busyShown_) {
    busyShown_ = false;
    if (onBusy) onBusy(false);
  }
  if (playing_) audio_.stopLoop();
  playing_ = false;
  cancelTimers();
  next_.reset();
  nextAsked_ = false;
  light(0);
  if (sound_ != 0) audio_.release(sound_);
  sound_ = 0;
}

}  // namespace riff::app
