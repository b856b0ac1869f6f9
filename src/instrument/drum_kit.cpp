#include "instrument/drum_kit.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>

#include "instrument/instrument.h"
#include "instrument/segment.h"

namespace riff {

// The lock every FluidSynth synthesiser is made and taken down under (instrument.cpp).
std::mutex& synthLifetimeLock();

namespace {

constexpr int kBlock = 64;
constexpr int kDrumChannel = 9;  // MIDI channel 10
constexpr int kDrumBank = 128;
constexpr int kStandardKit = 0;
constexpr double kSynthGain = 0.5;
// A stroke has died away when a whole block stays below this (-66 dB).
constexpr float kSilence = 0.0005f;
constexpr int kLongestStroke = static_cast<int>(kLongestStrokeSeconds * kSampleRate) / kBlock * kBlock;
constexpr int kLastFade = kSampleRate / 20;
constexpr int kEndFade = kSampleRate / 200;
constexpr int kSettleBlocks = 64;  // 93 ms
// Voices the synthesiser has: a stroke sounds a handful.
constexpr int kPolyphony = 64;
// Drums ignore their note-off; it is sent a little after the stroke to free the key.
constexpr int kNoteOffAfter = 16 * kBlock;

// FluidSynth's error lines while the kit is set up, for the exception's message.
thread_local std::string kitErrors;
void captureKitError(int, const char* message, void*) {
  if (!kitErrors.empty()) kitErrors += "; ";
  kitErrors += message;
}

std::string withKitErrors(std::string message) {
  if (!kitErrors.empty()) message += " (" + kitErrors + ")";
  kitErrors.clear();
  return message;
}

// FluidSynth's log handlers are process-wide and the guitar's instrument sets its own: while the
// kit is set up (under the synthesisers' lock) errors are caught here and chatter dropped, then
// whatever handlers were there before are put back.
class KitLogging {
 public:
  KitLogging() {
    for (std::size_t i = 0; i < kLevels.size(); ++i) {
      const bool keep = kLevels[i] == FLUID_PANIC || kLevels[i] == FLUID_ERR;
      previous_[i] = fluid_set_log_function(kLevels[i], keep ? captureKitError : nullptr, nullptr);
    }
  }
  ~KitLogging() {
    for (std::size_t i = 0; i < kLevels.size(); ++i)
      fluid_set_log_function(kLevels[i], previous_[i], nullptr);
  }
  KitLogging(const KitLogging&) = delete;
  KitLogging& operator=(const KitLogging&) = delete;

 private:
  static constexpr std::array<int, 5> kLevels = {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG};
  std::array<fluid_log_function_t, kLevels.size()> previous_{};
};

}  // namespace

struct DrumKit::State {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int soundFontId = -1;
  std::array<float, kBlock> left{};
  std::array<float, kBlock> right{};

  ~State() {
    const std::lock_guard lifetime(synthLifetimeLock());
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  void block() {
    if (fluid_synth_write_float(synth, kBlock, left.data(), 0, 1, right.data(), 0, 1) != FLUID_OK)
      throw InstrumentError("FluidSynth failed to render the drums");
  }

  // FluidSynth starts a voice slot's very first note a little differently from every later one:
  // every slot plays once here, so that no stroke depends on how many were struck before it.
  void wakeVoices() {
    reset();
    for (int key = 35; key <= 81 && fluid_synth_get_active_voice_count(synth) < kPolyphony; ++key)
      for (int again = 0; again < 4 && fluid_synth_get_active_voice_count(synth) < kPolyphony; ++again)
        fluid_synth_noteon(synth, kDrumChannel, key, 100);
    block();
    reset();
  }

  // Nothing of the last stroke left: its voices rendered away, the controllers at rest, the kit
  // selected again.
  void reset() {
    fluid_synth_all_sounds_off(synth, -1);
    for (int b = 0; fluid_synth_get_active_voice_count(synth) > 0 && b < 4096; ++b) block();
    fluid_synth_system_reset(synth);
    // A few blocks of silence after the reset, so that the kick and snare start alike each time.
    for (int b = 0; b < kSettleBlocks; ++b) block();
    if (fluid_synth_bank_select(synth, kDrumChannel, kDrumBank) != FLUID_OK ||
        fluid_synth_program_select(synth, kDrumChannel, soundFontId, kDrumBank, kStandardKit) != FLUID_OK)
      throw InstrumentError("cannot select the SoundFont's drum kit");
  }
};

DrumKit::DrumKit(const std::filesystem::path& soundFont) : state_(std::make_unique<State>()) {
  const std::lock_guard lifetime(synthLifetimeLock());
  const KitLogging logging;
  kitErrors.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(soundFont, ec))
    throw InstrumentError("SoundFont not found: " + soundFont.string());
  if (!fluid_is_soundfont(soundFont.c_str()))
    throw InstrumentError(withKitErrors("not a readable SoundFont: " + soundFont.string()));
  State& s = *state_;
  s.settings = new_fluid_settings();
  if (!s.settings) throw InstrumentError(withKitErrors("cannot create FluidSynth settings"));
  fluid_settings_setnum(s.settings, "synth.sample-rate", kSampleRate);
  fluid_settings_setnum(s.settings, "synth.gain", kSynthGain);
  fluid_settings_setint(s.settings, "synth.reverb.active", 0);
  fluid_settings_setint(s.settings, "synth.chorus.active", 0);
  fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
  fluid_settings_setint(s.settings, "synth.threadsafe-api", 0);
  fluid_settings_setint(s.settings, "synth.lock-memory", 0);
  fluid_settings_setint(s.settings, "synth.dynamic-sample-loading", 0);
  fluid_settings_setint(s.settings, "synth.polyphony", kPolyphony);
  s.synth = new_fluid_synth(s.settings);
  if (!s.synth) throw InstrumentError(withKitErrors("cannot create the FluidSynth synthesiser"));
  s.soundFontId = fluid_synth_sfload(s.synth, soundFont.c_str(), 1);
  if (s.soundFontId == FLUID_FAILED)
    throw InstrumentError(withKitErrors("cannot load SoundFont " + soundFont.string()));
  fluid_sfont_t* font = fluid_synth_get_sfont_by_id(s.synth, s.soundFontId);
  if (!font || !fluid_sfont_get_preset(font, kDrumBank, kStandardKit))
    throw InstrumentError("SoundFont " + soundFont.string() + " has no General MIDI drum kit (bank 128)");
  s.wakeVoices();
}

DrumKit::~DrumKit() = default;

std::vector<float> DrumKit::stroke(int key, int velocity) {
  State& s = *state_;
  s.reset();
  std::vector<float> out;
  out.reserve(static_cast<std::size_t>(kSampleRate / 2));
  if (fluid_synth_noteon(s.synth, kDrumChannel, std::clamp(key, 0, 127), std::clamp(velocity, 1, 127)) !=
      FLUID_OK)
    return out;
  for (int frame = 0; frame < kLongestStroke; frame += kBlock) {
    if (frame == kNoteOffAfter) fluid_synth_noteoff(s.synth, kDrumChannel, std::clamp(key, 0, 127));
    s.block();
    float loudest = 0;
    for (int i = 0; i < kBlock; ++i) {
      const float v = 0.5f * (s.left[static_cast<std::size_t>(i)] + s.right[static_cast<std::size_t>(i)]);
      out.push_back(v);
      loudest = std::max(loudest, std::fabs(v));
    }
    if (frame > kNoteOffAfter && loudest < kSilence) break;
  }
  // Cut where it has died away, fading out over its last 5 ms; a stroke still ringing at the
  // longest fades over its last 50 ms.
  std::size_t end = out.size();
  while (end > 0 && std::fabs(out[end - 1]) < kSilence) --end;
  out.resize(end);
  const bool ringing = static_cast<int>(out.size()) > kLongestStroke - kBlock;
  const std::size_t fade = std::min(out.size(), static_cast<std::size_t>(ringing ? kLastFade : kEndFade));
  for (std::size_t i = 0; i < fade; ++i)
    out[out.size() - 1 - i] *= static_cast<float>(
        0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / static_cast<double>(fade)));
  return out;
}

}  // namespace riff
