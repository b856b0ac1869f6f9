// The instrument that records the sample set: a guitar from a General MIDI SoundFont played
// through an amplifier and cabinet, one segment recording at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/tuning.h"
#include "instrument/segment.h"

namespace riff {

// Raised when the SoundFont cannot be loaded or the synthesiser cannot be set up; the message
// names the file or the step.
struct InstrumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The gain a set recorded with the default SoundFont ends up with (its loudest segment at
// kSetPeak); used for recordings made where the set's own gain is not known.
inline constexpr double kDefaultSetGain = 4.01;  // +12.1 dB
// Where the loudest segment of a set peaks: -1.5 dBFS.
inline constexpr double kSetPeak = 0.8414;

// A stereo recording: the two performances of one take, each as long as the segment.
struct StereoRecording {
  std::vector<float> left, right;
};

// 16-bit samples of a recording at `gain`; what would pass full scale is held at it.
std::vector<std::int16_t> toPcm(std::span<const float> recording, double gain);

// The interleaved 16-bit frames (left, right) of a stereo recording at `gain`, as a segment
// file holds them; what would pass full scale is held at it.
std::vector<std::int16_t> toPcm(const StereoRecording& recording, double gain);

// The largest magnitude of a recording.
double peakOf(std::span<const float> recording);
double peakOf(const StereoRecording& recording);

// The SoundFont used when none is configured: the environment variable RIFFGEN_SOUNDFONT if
// set, else the first of Debian's General MIDI SoundFonts that exists. Nothing when none does.
std::optional<std::filesystem::path> defaultSoundFont();

// What decides how the instrument sounds, as text: a hash of the code that records (made at
// build time), the amplifier plugins installed (ampPluginsFingerprint) and the SoundFont's
// absolute path, size and modification time; for a tuning other than E standard, a last line
// naming it, its open strings and a hash of the code that places a riff on it (E standard's text
// has no such line). A sample set or a cached segment recorded under another fingerprint is
// recorded again.
std::string instrumentFingerprint(const std::filesystem::path& soundFont, const Tuning& tuning = eStandard());
// The fingerprint's last line for `tuning`; empty for E standard.
std::string tuningFingerprint(const Tuning& tuning);

// The fingerprint in 16 hexadecimal digits (FNV-1a), for naming a folder of recordings.
std::string instrumentFingerprintId(const std::filesystem::path& soundFont);

// How a segment is played on a tuning, before any sound is made: each pick attack (its frame in
// the recording, MIDI key and velocity), and the gain of the muting hand and noise gate after the
// amplifier at every frame (a chug's attack lift acts above 300 Hz only). What the instrument records follows
// these; tests read the rules of the player's hands from them. Each performance of a segment (a side of one
// of its takes) is played with its own looseness and velocities.
struct PlannedAttack {
  int frame;
  int key;
  int velocity;
};
std::vector<PlannedAttack> plannedAttacks(const SegmentRecipe& recipe, Performance performance = {1, 0},
                                          const Tuning& tuning = eStandard());
std::vector<float> plannedMuteGains(const SegmentRecipe& recipe, Performance performance = {1, 0});

// Velocities of a performance wander this far either way from the rule of the player's hands.
inline constexpr int kVelocitySpread = 4;

// One synthesiser with the SoundFont loaded, playing a guitar in `tuning`: every key it sounds is
// what the tuning's tab shows (playedKeys). Not thread-safe: use one per thread.
class Instrument {
 public:
  explicit Instrument(const std::filesystem::path& soundFont, Tuning tuning = {});
  ~Instrument();
  Instrument(const Instrument&) = delete;
  Instrument& operator=(const Instrument&) = delete;

  // One performance of a segment before the sample set's gain: exactly recipe.samples() mono
  // samples at 44.1 kHz (full scale is 1), the same every time for the same recipe, performance
  // and build, fading in and out over a millisecond at most so that segments join without clicks
  // or dips, its peaks held under one ceiling by a look-ahead limiter (limiter.h) at the end.
  std::vector<float> record(const SegmentRecipe& recipe, Performance performance = {1, 0});

  // Take `take` (1 to takesOf(recipe)) of a segment, both sides of the double-tracked guitar
  // before the set's gain: its performances {take, 0} on the left and {take, 1} on the right,
  // each played on its own (timing, velocities, tuning, drive, the shape of a bend), the first
  // event of both on the beat. Exactly recipe.samples() frames, the same every time for the same
  // recipe, take and build.
  StereoRecording recordTake(const SegmentRecipe& recipe, int take = 1);

  // The guitar's own signal for the same performance, as its pickup gives it to the amplifier:
  // what the pitches are measured on.
  std::vector<float> recordPickup(const SegmentRecipe& recipe, Performance performance = {1, 0});

  const Tuning& tuning() const;

 private:
  std::vector<float> pickupWithLead(const SegmentRecipe& recipe, Performance performance);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace riff
