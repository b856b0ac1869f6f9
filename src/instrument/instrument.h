// The instrument that records the sample set: renders segment recordings of a distorted
// electric guitar from a General MIDI SoundFont.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "instrument/segment.h"

namespace riff {

// Raised when the SoundFont cannot be loaded or the synthesiser cannot be set up; the message
// names the file or the step.
struct InstrumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The SoundFont used when none is configured: the environment variable RIFFGEN_SOUNDFONT if
// set, else the first of Debian's General MIDI SoundFonts that exists. Nothing when none does.
std::optional<std::filesystem::path> defaultSoundFont();

// One synthesiser with the SoundFont loaded. Not thread-safe: use one per thread.
class Instrument {
 public:
  explicit Instrument(const std::filesystem::path& soundFont);
  ~Instrument();
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  // The recording of a segment: exactly recipe.samples() mono 16-bit samples at 44.1 kHz, the
  // same bytes every time for the same recipe and build, fading in and out over a few
  // milliseconds so that segments join without clicks.
  std::vector<std::int16_t> render(const SegmentRecipe& recipe);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace riff
