// The drummer's kit: the General MIDI percussion kit (bank 128) of a SoundFont through
// FluidSynth, struck one drum at a time. No amplifier: drums are recorded as the kit sounds.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

namespace riff {

// The longest a stroke is kept: a crash is faded out over its last 50 ms by then.
inline constexpr double kLongestStrokeSeconds = 2.5;

// One synthesiser with the SoundFont's drum kit on MIDI channel 10. Not thread-safe: use one per
// thread.
class DrumKit {
 public:
  // Loads the SoundFont; raises InstrumentError (instrument.h) when it cannot be loaded or has
  // no standard kit (bank 128, program 0).
  explicit DrumKit(const std::filesystem::path& soundFont);
  ~DrumKit();
  DrumKit(const DrumKit&) = delete;
  DrumKit& operator=(const DrumKit&) = delete;

  // One stroke of the percussion key `key` (35 to 81) at `velocity` (1 to 127): mono samples at
  // 44.1 kHz (full scale 1) from the moment it is struck until it has died away, at most
  // kLongestStrokeSeconds, faded out at its end. Struck again, a kick or a snare is the same to
  // the sample, a cymbal within a few per cent (FluidSynth's voices keep a little of their last
  // note): callers record each stroke once and keep it.
  std::vector<float> stroke(int key, int velocity);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace riff
