#include "instrument/instrument.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>

#include "generator/riff_shape.h"

namespace riff {

namespace {

// FluidSynth applies events at the start of its 64-frame blocks; every event is placed on a
// block boundary and every render is a whole number of blocks so that timing never depends
// on where the synthesiser's internal block cursor happened to be.
constexpr int kBlock = 64;

// One MIDI channel per sound, each with its own program and controllers. Channel 9 (drums)
// is avoided.
enum Channel : int {
  kNoteChannel = 0,         // plain notes
  kBendChannel = 1,         // bent notes: the pitch wheel moves only here
  kChordChannel = 2,        // power chords
  kHammerChannel = 3,       // hammer-on figures, played legato on the pitch wheel
  kChugBodyChannel = 4,     // chugs: the muted string ...
  kChugDriveChannel = 5,    // ... and the distorted layer under it
  kHarmonicChannel = 6,     // natural harmonics
  kHitBodyChannel = 7,      // muted hits: the dead strings ...
  kHitDriveChannel = 8,     // ... and their distorted scratch
  kChugBodyChannel2 = 10,   // every other chug, so that one chug's envelope never
  kChugDriveChannel2 = 11,  // touches the tail of the one before
};

// General MIDI programs, counted from 0.
constexpr int kMutedGuitar = 28;
constexpr int kDistortionGuitar = 30;
constexpr int kGuitarHarmonics = 31;

struct ChannelProgram {
  int channel;
  int program;
};
constexpr ChannelProgram kPrograms[] = {
    {kNoteChannel, kDistortionGuitar},       {kBendChannel, kDistortionGuitar},
    {kChordChannel, kDistortionGuitar},      {kHammerChannel, kDistortionGuitar},
    {kChugBodyChannel, kMutedGuitar},        {kChugDriveChannel, kDistortionGuitar},
    {kHarmonicChannel, kGuitarHarmonics},    {kHitBodyChannel, kMutedGuitar},
    {kHitDriveChannel, kDistortionGuitar},   {kChugBodyChannel2, kMutedGuitar},
    {kChugDriveChannel2, kDistortionGuitar},
};

constexpr int kMidiChannels = 16;
constexpr float kShortestRelease = -20000.0f;  // timecents; FluidSynth clamps it to its minimum
constexpr int kPolyphony = 96;                 // a segment sounds three dozen voices at most
constexpr int kFlushBlocks = 4096;             // a generous bound on a cut voice's last blocks

// MIDI controllers and values used here.
constexpr int kExpression = 11;
constexpr int kPitchCentre = 8192;
constexpr int kQuarterTone = 2048;    // with the default +-2 semitone wheel range
constexpr int kHammerWheelRange = 4;  // semitones
constexpr int kHammerSemitone = 8192 / kHammerWheelRange;
static_assert(kHammerWheelRange >= kLargestRise, "the wheel reaches the figure's widest rise");

// Levels and gates. Velocities leave room for the accent on the first beat of a bar.
constexpr int kNoteVelocity = 104;
constexpr int kChordVelocity = 100;
constexpr int kChugBodyVelocity = 112;
constexpr int kChugDriveVelocity = 70;
constexpr int kHarmonicVelocity = 112;
constexpr int kHitBodyVelocity = 84;
constexpr int kHitDriveVelocity = 56;
constexpr int kBarAccent = 8;
constexpr double kNoteGate = 0.88;  // the gap lets repeated notes re-articulate
constexpr double kChugGate = 0.65;
// A palm-muted string dies away fast: the chug's level falls this many dB a second, down to
// the floor, through the expression controller.
constexpr double kChugDecayPerSecond = 70.0;
constexpr double kChugDecayFloor = 18.0;
constexpr double kHitSeconds = 0.045;  // a muted hit is a short scratch whatever its length

// Down strokes slightly harder than up strokes over the four sixteenths of a tremolo beat.
constexpr std::array<int, 4> kTremoloVelocity = {0, -10, -3, -12};

// The bend starts rising after the pick attack and is fully up a little before mid-note.
constexpr double kBendStart = 0.10;
constexpr double kBendTop = 0.45;

// Master gain: FluidR3_GM's loudest power chords, accented, peak near half of full scale.
constexpr double kGain = 0.50;

constexpr int kFadeInSamples = 66;    // 1.5 ms
constexpr int kFadeOutSamples = 220;  // 5 ms

// The sounding MIDI key of a written pitch: guitar music is written an octave up.
constexpr int soundingKey(int written) { return std::clamp(written - 12, 0, 127); }

// The key that plays a natural harmonic: the partial it sounds above its open string (see
// kHarmonics). General MIDI harmonics presets sound two octaves above the key they are played
// on (FluidR3_GM and TimGM6mb both do), hence the key is that much lower.
constexpr int harmonicKey(const NaturalHarmonic& h) {
  constexpr int kPresetRise = 24;
  return soundingKey(openString(h.string) + h.partialRise) - kPresetRise;
}

// Snaps a sample offset to the nearest block boundary.
constexpr int toBlock(long long frame) { return static_cast<int>((frame + kBlock / 2) / kBlock * kBlock); }

// Error messages FluidSynth logs on this thread since the last clear; used to explain a
// failure it reports only by a return code.
thread_local std::string fluidErrors;

void captureError(int, const char* message, void*) {
  if (!fluidErrors.empty()) fluidErrors += "; ";
  fluidErrors += message;
}

// FluidSynth's log handlers are process-wide: warnings and chatter are dropped, errors kept for
// the exception that follows them.
void quietLogging() {
  static std::once_flag once;
  std::call_once(once, [] {
    fluid_set_log_function(FLUID_PANIC, captureError, nullptr);
    fluid_set_log_function(FLUID_ERR, captureError, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  });
}

std::string withFluidErrors(std::string message) {
  if (!fluidErrors.empty()) message += " (" + fluidErrors + ")";
  fluidErrors.clear();
  return message;
}

// One MIDI message at a frame of the segment.
struct Action {
  enum Kind { kNoteOn, kNoteOff, kPitchWheel, kControl };
  int frame;
  Kind kind;
  int channel;
  int data1;  // key, controller or wheel value
  int data2;  // velocity or controller value
};

struct Timeline {
  int tempo;
  std::vector<Action> actions;
  int chugs = 0;  // chugs so far, to alternate their channels

  int frameAt(double hundredths) const {
    return toBlock(std::llround(hundredths * kSampleRate * 60.0 / tempo / 100.0));
  }
  void noteOn(double at, int channel, int key, int velocity) {
    actions.push_back({frameAt(at), Action::kNoteOn, channel, key, std::clamp(velocity, 1, 127)});
  }
  void noteOff(double at, int channel, int key) {
    actions.push_back({frameAt(at), Action::kNoteOff, channel, key, 0});
  }
  void note(double at, double length, int channel, int key, int velocity) {
    noteOn(at, channel, key, velocity);
    noteOff(at + length, channel, key);
  }
  void wheel(double at, int channel, int value) {
    actions.push_back({frameAt(at), Action::kPitchWheel, channel, value, 0});
  }
  void control(int frame, int channel, int controller, int value) {
    actions.push_back({frame, Action::kControl, channel, controller, value});
  }
};

bool isTremoloBeat(const std::vector<SegmentEvent>& events, std::size_t i) {
  if (i + 4 > events.size()) return false;
  for (std::size_t k = i; k < i + 4; ++k) {
    if (events[k].duration != kSixteenth || events[k].code != events[i].code) return false;
  }
  return true;
}

bool startsHammerFigure(const std::vector<SegmentEvent>& events, std::size_t i) {
  if (i + 3 > events.size()) return false;
  const SegmentEvent &low = events[i], &high = events[i + 1], &back = events[i + 2];
  return isHammerFigure({low.code, high.code, back.code}, {low.duration, high.duration, back.duration});
}

// Low, high, low: one pick attack, the other two notes hammered on and pulled off. The picked
// note rings on through the figure while the wheel steps its pitch up and back, so there is no
// second attack. (FluidSynth's own legato starts new voices whenever the SoundFont splits the
// two keys into different zones, which guitar presets do.)
void addHammer(Timeline& t, double at, int low, int high, int velocity) {
  t.wheel(at, kHammerChannel, kPitchCentre);
  t.noteOn(at, kHammerChannel, soundingKey(low), velocity);
  t.wheel(at + kSixteenth, kHammerChannel, kPitchCentre + kHammerSemitone * (high - low));
  t.wheel(at + 2 * kSixteenth, kHammerChannel, kPitchCentre);
  t.noteOff(at + 2 * kSixteenth + kEighth * kNoteGate, kHammerChannel, soundingKey(low));
}

void addBend(Timeline& t, double at, double length, int written, int velocity) {
  const int key = soundingKey(written);
  t.wheel(at, kBendChannel, kPitchCentre);
  t.note(at, length * kNoteGate, kBendChannel, key, velocity);
  // A smooth rise, one wheel step per block.
  const int from = t.frameAt(at + length * kBendStart);
  const int to = std::max(from + kBlock, t.frameAt(at + length * kBendTop));
  for (int frame = from; frame <= to; frame += kBlock) {
    const double x = static_cast<double>(frame - from) / (to - from);
    const double eased = 0.5 - 0.5 * std::cos(x * std::numbers::pi);
    t.actions.push_back({frame, Action::kPitchWheel, kBendChannel,
                         kPitchCentre + static_cast<int>(std::lround(kQuarterTone * eased)), 0});
  }
}

void addPowerChord(Timeline& t, double at, double length, int written, int velocity) {
  const int root = soundingKey(written);
  t.note(at, length * kNoteGate, kChordChannel, root, velocity);
  t.note(at, length * kNoteGate, kChordChannel, std::min(root + 7, 127), velocity - 6);
  t.note(at, length * kNoteGate, kChordChannel, std::min(root + 12, 127), velocity - 16);
}

// A palm-muted low string: the muted-guitar pluck for the thump, a quieter distorted note for
// the grind, both dying away fast and cut well before the next event.
void addChug(Timeline& t, double at, double length, int key, int accent) {
  const bool second = t.chugs++ % 2 == 1;
  const int body = second ? kChugBodyChannel2 : kChugBodyChannel;
  const int drive = second ? kChugDriveChannel2 : kChugDriveChannel;
  const int from = t.frameAt(at);
  const int to = t.frameAt(at + length * kChugGate);
  for (int frame = from; frame < to; frame += kBlock) {
    const double seconds = static_cast<double>(frame - from) / kSampleRate;
    const double db = std::min(kChugDecayPerSecond * seconds, kChugDecayFloor);
    // The expression controller's gain is 40 log10(value / 127) dB.
    const int value = static_cast<int>(std::lround(127.0 * std::pow(10.0, -db / 40.0)));
    t.control(frame, body, kExpression, value);
    t.control(frame, drive, kExpression, value);
  }
  t.note(at, length * kChugGate, body, key, kChugBodyVelocity + accent);
  t.note(at, length * kChugGate, drive, key, kChugDriveVelocity + accent);
}

// Dead strings struck: a short muted strum over the three low strings with a little grit.
void addMutedHit(Timeline& t, double at, double length, int accent) {
  const double hit = std::min(length * kChugGate, kHitSeconds * t.tempo / 60.0 * 100.0);
  for (int string = kStrings; string > kStrings - 3; --string) {
    const int key = soundingKey(openString(string));
    t.note(at, hit, kHitBodyChannel, key, kHitBodyVelocity + accent);
    t.note(at, hit, kHitDriveChannel, key, kHitDriveVelocity + accent);
  }
}

Timeline plan(const SegmentRecipe& recipe) {
  Timeline t{recipe.tempo, {}};
  const std::vector<SegmentEvent>& events = recipe.events;
  int start = 0;
  int tremoloLeft = 0;  // sixteenths of a tremolo beat still to play
  for (std::size_t i = 0; i < events.size(); ++i) {
    const SegmentEvent& e = events[i];
    const int length = e.duration;
    const bool onBeat = start % kBeatLength == 0;
    int velocityShift = recipe.beatPosition == 1 && start == 0 ? kBarAccent : 0;
    if (tremoloLeft == 0 && onBeat && isTremoloBeat(events, i)) tremoloLeft = 4;
    if (tremoloLeft > 0) velocityShift += kTremoloVelocity[4 - tremoloLeft--];

    if (onBeat && startsHammerFigure(events, i)) {
      addHammer(t, start, e.code, events[i + 1].code, kNoteVelocity + velocityShift);
      start += events[i].duration + events[i + 1].duration + events[i + 2].duration;
      i += 2;
      continue;
    }
    const Code code = e.code;
    const int written = pitchOf(code);
    if (code == kMuted) {
      addMutedHit(t, start, length, velocityShift);
    } else if (code == kChug) {
      addChug(t, start, length, soundingKey(kChug), velocityShift);
    } else if (isNote(code)) {
      t.note(start, length * kNoteGate, kNoteChannel, soundingKey(code), kNoteVelocity + velocityShift);
    } else if (isBend(code)) {
      addBend(t, start, length, written, kNoteVelocity + velocityShift);
    } else if (isPowerChord(code)) {
      addPowerChord(t, start, length, written, kChordVelocity + velocityShift);
    } else if (const NaturalHarmonic* harmonic = harmonicOf(code)) {
      t.note(start, length * kNoteGate, kHarmonicChannel, harmonicKey(*harmonic),
             kHarmonicVelocity + velocityShift);
    } else if (isBassChug(code)) {
      addChug(t, start, length, soundingKey(written), velocityShift);
    }
    // Rests, and codes no guitar sound stands for, leave the time silent.
    start += length;
  }
  // Events at the same frame keep the order they were written in: a controller or the wheel is
  // set before the note it shapes starts.
  std::stable_sort(t.actions.begin(), t.actions.end(),
                   [](const Action& a, const Action& b) { return a.frame < b.frame; });
  return t;
}

}  // namespace

std::optional<std::filesystem::path> defaultSoundFont() {
  // An empty value counts as unset: it cannot name a file.
  if (const char* configured = std::getenv("RIFFGEN_SOUNDFONT"); configured && *configured) {
    return std::filesystem::path(configured);
  }
  static const char* const kCandidates[] = {
      "/usr/share/sounds/sf2/FluidR3_GM.sf2",
      "/usr/share/sounds/sf2/default-GM.sf2",
      "/usr/share/sounds/sf2/TimGM6mb.sf2",
  };
  for (const char* candidate : kCandidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return std::filesystem::path(candidate);
  }
  return std::nullopt;
}

struct Instrument::State {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int soundFontId = -1;
  std::vector<float> left;
  std::vector<float> right;
  std::array<float, 2 * kBlock> discard{};

  ~State() {
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  void setInt(const char* name, int value) {
    if (fluid_settings_setint(settings, name, value) != FLUID_OK) {
      throw InstrumentError(withFluidErrors(std::string("cannot set FluidSynth setting ") + name));
    }
  }
  void setNum(const char* name, double value) {
    if (fluid_settings_setnum(settings, name, value) != FLUID_OK) {
      throw InstrumentError(withFluidErrors(std::string("cannot set FluidSynth setting ") + name));
    }
  }

  // Back to the power-on state with the guitar programs selected, so that nothing of an
  // earlier segment (voices, controllers, the wheel) reaches the next. FluidSynth's
  // reset only releases the sounding voices, so they are first cut to the shortest release and
  // rendered into the discard buffer until none is left; with no voice alive, the next
  // segment's voices are allocated and mixed in the same order whatever came before.
  void reset() {
    for (int channel = 0; channel < kMidiChannels; ++channel) {
      fluid_synth_set_gen(synth, channel, GEN_VOLENVRELEASE, kShortestRelease);
    }
    fluid_synth_all_sounds_off(synth, -1);
    for (int block = 0; fluid_synth_get_active_voice_count(synth) > 0; ++block) {
      if (block == kFlushBlocks) throw InstrumentError("voices of the last segment do not end");
      if (fluid_synth_write_float(synth, kBlock, discard.data(), 0, 1, discard.data() + kBlock, 0, 1) !=
          FLUID_OK) {
        throw InstrumentError(withFluidErrors("FluidSynth failed to render"));
      }
    }
    if (fluid_synth_system_reset(synth) != FLUID_OK) {
      throw InstrumentError(withFluidErrors("cannot reset the synthesiser"));
    }
    for (int channel = 0; channel < kMidiChannels; ++channel) {
      fluid_synth_set_gen(synth, channel, GEN_VOLENVRELEASE, 0.0f);
    }
    for (const ChannelProgram& cp : kPrograms) {
      if (fluid_synth_program_select(synth, cp.channel, soundFontId, 0, cp.program) != FLUID_OK) {
        throw InstrumentError(withFluidErrors("cannot select program " + std::to_string(cp.program)));
      }
    }
    fluid_synth_pitch_wheel_sens(synth, kHammerChannel, kHammerWheelRange);
  }

  // FluidSynth starts a voice slot's very first note slightly differently from every later
  // one, so every slot plays once here and no recording depends on how many slots the
  // recordings before it happened to use. Notes on the guitar channels fill the slots.
  void wakeVoices() {
    reset();
    for (const ChannelProgram& cp : kPrograms) {
      for (int key = 28; key < 100 && fluid_synth_get_active_voice_count(synth) < kPolyphony; ++key) {
        fluid_synth_noteon(synth, cp.channel, key, 100);
      }
    }
    left.assign(kBlock, 0.0f);
    right.assign(kBlock, 0.0f);
    run(0, kBlock);
  }

  // Renders `frames` (a multiple of the block) into the buffers from `at` on.
  void run(int at, int frames) {
    if (frames <= 0) return;
    if (fluid_synth_write_float(synth, frames, left.data(), at, 1, right.data(), at, 1) != FLUID_OK) {
      throw InstrumentError(withFluidErrors("FluidSynth failed to render"));
    }
  }
};

Instrument::Instrument(const std::filesystem::path& soundFont) : state_(std::make_unique<State>()) {
  quietLogging();
  fluidErrors.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(soundFont, ec)) {
    throw InstrumentError("SoundFont not found: " + soundFont.string());
  }
  // Checked here rather than left to the loader, which hands other files to a library that
  // complains about them on the terminal.
  if (!fluid_is_soundfont(soundFont.c_str())) {
    throw InstrumentError(withFluidErrors("not a readable SoundFont: " + soundFont.string()));
  }
  State& s = *state_;
  s.settings = new_fluid_settings();
  if (!s.settings) throw InstrumentError(withFluidErrors("cannot create FluidSynth settings"));
  s.setNum("synth.sample-rate", kSampleRate);
  s.setNum("synth.gain", kGain);
  s.setInt("synth.reverb.active", 0);  // segments are joined end to end: tails would be cut
  s.setInt("synth.chorus.active", 0);
  s.setInt("synth.audio-channels", 1);
  s.setInt("synth.audio-groups", 1);
  s.setInt("synth.cpu-cores", 1);
  s.setInt("synth.threadsafe-api", 0);  // one instrument per thread
  s.setInt("synth.lock-memory", 0);
  s.setInt("synth.dynamic-sample-loading", 0);
  s.setInt("synth.polyphony", kPolyphony);
  s.synth = new_fluid_synth(s.settings);
  if (!s.synth) throw InstrumentError(withFluidErrors("cannot create the FluidSynth synthesiser"));
  s.soundFontId = fluid_synth_sfload(s.synth, soundFont.c_str(), 1);
  if (s.soundFontId == FLUID_FAILED) {
    throw InstrumentError(withFluidErrors("cannot load SoundFont " + soundFont.string()));
  }
  fluid_sfont_t* font = fluid_synth_get_sfont_by_id(s.synth, s.soundFontId);
  for (const ChannelProgram& cp : kPrograms) {
    if (!font || !fluid_sfont_get_preset(font, 0, cp.program)) {
      throw InstrumentError("SoundFont " + soundFont.string() + " has no General MIDI program " +
                            std::to_string(cp.program));
    }
  }
  s.wakeVoices();
}

Instrument::~Instrument() = default;

std::vector<std::int16_t> Instrument::render(const SegmentRecipe& recipe) {
  State& s = *state_;
  const int samples = recipe.samples();
  const int frames = std::max(0, (samples + kBlock - 1) / kBlock * kBlock);
  s.left.assign(frames, 0.0f);
  s.right.assign(frames, 0.0f);
  s.reset();

  const Timeline timeline = plan(recipe);
  int done = 0;
  for (const Action& a : timeline.actions) {
    const int frame = std::min(a.frame, frames);
    s.run(done, frame - done);
    done = std::max(done, frame);
    if (frame >= frames) break;
    switch (a.kind) {
      case Action::kNoteOn:
        if (fluid_synth_noteon(s.synth, a.channel, a.data1, a.data2) != FLUID_OK) {
          throw InstrumentError(withFluidErrors("FluidSynth refused a note"));
        }
        break;
      // FluidSynth reports a key it no longer sounds as a failure: nothing to stop is no error.
      case Action::kNoteOff: fluid_synth_noteoff(s.synth, a.channel, a.data1); break;
      case Action::kPitchWheel: fluid_synth_pitch_bend(s.synth, a.channel, a.data1); break;
      case Action::kControl: fluid_synth_cc(s.synth, a.channel, a.data1, a.data2); break;
    }
  }
  s.run(done, frames - done);

  std::vector<std::int16_t> out(static_cast<std::size_t>(std::max(0, samples)));
  const int fadeIn = std::min(kFadeInSamples, samples / 2);
  const int fadeOut = std::min(kFadeOutSamples, samples / 2);
  for (int i = 0; i < samples; ++i) {
    double v = 0.5 * (static_cast<double>(s.left[i]) + s.right[i]);
    if (i < fadeIn) v *= static_cast<double>(i) / fadeIn;
    if (samples - 1 - i < fadeOut) v *= static_cast<double>(samples - 1 - i) / fadeOut;
    const double scaled = std::clamp(std::round(v * 32767.0), -32768.0, 32767.0);
    out[i] = static_cast<std::int16_t>(scaled);
  }
  return out;
}

}  // namespace riff
