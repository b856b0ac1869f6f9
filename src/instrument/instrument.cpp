#include "instrument/instrument.h"

#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <string>
#include <system_error>

#include "generator/riff_shape.h"
#include "instrument/amp.h"
#include "instrument/limiter.h"

namespace riff {

namespace {

// FluidSynth applies events at the start of its 64-frame blocks; every event is placed on a
// block boundary and every render is a whole number of blocks so that timing never depends
// on where the synthesiser's internal block cursor happened to be.
constexpr int kBlock = 64;

// One MIDI channel per sound, each with its own program and controllers. Channel 9 (drums)
// is avoided.
enum Channel : int {
  kNoteChannel = 0,      // plain notes
  kBendChannel = 1,      // bent notes: the pitch wheel moves only here
  kChordChannel = 2,     // power chords
  kHammerChannel = 3,    // hammer-on figures, played legato on the pitch wheel
  kChugChannel = 4,      // chugs: the palm-muted string
  kHarmonicChannel = 6,  // natural harmonics
  kHitChannel = 7,       // muted hits: the dead strings
  kChugChannel2 = 10,    // every other chug, so that one chug's envelope never touches the
                         // tail of the one before
};

// General MIDI programs, counted from 0. The guitar is recorded clean, as a pickup sounds
// straight into the desk, and gets its distortion from the amplifier; palm-muted sounds come
// from the muted-guitar program through the same amplifier.
constexpr int kCleanGuitar = 27;
constexpr int kMutedGuitar = 28;

struct ChannelProgram {
  int channel;
  int program;
};
constexpr ChannelProgram kPrograms[] = {
    {kNoteChannel, kCleanGuitar},   {kBendChannel, kCleanGuitar},  {kChordChannel, kCleanGuitar},
    {kHammerChannel, kCleanGuitar}, {kChugChannel, kMutedGuitar},  {kHarmonicChannel, kCleanGuitar},
    {kHitChannel, kMutedGuitar},    {kChugChannel2, kMutedGuitar},
};

constexpr int kMidiChannels = 16;
constexpr float kShortestRelease = -20000.0f;  // timecents; FluidSynth clamps it to its minimum
// A fretted note stops soon after the next one is picked on its string: the SoundFont's own
// release is shortened this much (timecents: a tenth).
constexpr float kNoteReleaseShortening = -4000.0f;
constexpr int kPolyphony = 96;      // a segment sounds three dozen voices at most
constexpr int kFlushBlocks = 4096;  // a generous bound on a cut voice's last blocks

// MIDI controllers and values used here.
constexpr int kVolume = 7;
constexpr int kExpression = 11;
constexpr int kPitchCentre = 8192;
constexpr int kHammerWheelRange = 4;  // semitones
constexpr int kHammerSemitone = 8192 / kHammerWheelRange;
static_assert(kHammerWheelRange >= kLargestRise, "the wheel reaches the figure's widest rise");

// Velocities leave room for the accent on the first beat of a bar. Up strokes of a run of
// eighths or sixteenths land a little lighter than the down strokes between them.
constexpr int kNoteVelocity = 100;
constexpr int kChordVelocity = 100;
constexpr int kChugVelocity = 122;
constexpr int kHarmonicVelocity = 118;
constexpr int kHitVelocity = 96;
constexpr int kBarAccent = 10;
constexpr int kUpStroke = -12;
constexpr double kChugGate = 0.65;
// A palm-muted string dies away fast: the chug's level falls this many dB a second through
// the expression controller, down to the floor.
constexpr double kChugDecayPerSecond = 70.0;
constexpr double kChugDecayFloor = 18.0;

// After the amplifier: what a player's muting hand and a noise gate do. The hand lets a chug
// ring for a moment (each performance its own, between these), then it falls; a muted hit is a
// short scratch; rests are silent.
constexpr double kChugHoldShortest = 0.030;
constexpr double kChugHoldLongest = 0.045;
constexpr double kChugFallDbPerSecond = 220.0;
constexpr double kChugFloorDb = -50.0;
// The muted string's body against a note, and its pick attack above that for its first moment,
// back to the body over as long again: the attack is what makes a chug cut through (after a
// chord too) and keeps it bright, the body what makes it heavy.
constexpr double kChugBodyDb = -2.0;
constexpr double kChugPunchDb = 11.0;
constexpr double kChugPunchSeconds = 0.015;
// The chug channels' volume (MIDI's default is 100): the muted string hits the amplifier harder.
constexpr int kChugVolume = 127;
// The palm lands on the strings this long before the pick strikes a chug, silencing what rang.
constexpr int kPalmLeadFrames = 8 * kBlock;  // 11.6 ms
constexpr double kHitSeconds = 0.040;
constexpr double kHitFallSeconds = 0.012;
constexpr double kRestFallSeconds = 0.004;
constexpr double kGateOpenSeconds = 0.0005;
// Where a chug's pick attack starts: below this its lift is left out (see record).
constexpr double kPunchCrossoverHz = 300;
const std::vector<CabinetStage> kPunchLowBand = {{CabinetStage::kLowPass, kPunchCrossoverHz},
                                                 {CabinetStage::kLowPass, kPunchCrossoverHz}};
const std::vector<CabinetStage> kPunchHighBand = {{CabinetStage::kHighPass, kPunchCrossoverHz},
                                                  {CabinetStage::kHighPass, kPunchCrossoverHz}};
// The limiter at the end of every performance's recording (amplifier output units). Its ceiling
// was chosen over composed riffs against the set's rows: with it and the attack's low band left
// out a pass's mono sum plays at -17.7 dBFS (-23.9 before either), the chord-chug rise and the
// joints still met with room. Its 2 ms look-ahead brings the gain
// down as a ramp, never a step; its 50 ms recovery is slower than the low E's period (12 ms), so
// it does not follow the waveform.
constexpr LimiterSettings kLimiter{0.21, 88, 0.050, kSampleRate};

// A bend: the finger pushes the string a moment after the pick, fast at first and easing into
// the quarter tone, then holds it with a slight vibrato. Each performance has its own timing,
// rate and depth, between these bounds; a short note bends within its first part.
constexpr double kBendCents = 50.0;
constexpr double kBendDelayShortest = 0.040, kBendDelayLongest = 0.060;  // seconds after the pick
constexpr double kBendRiseShortest = 0.090, kBendRiseLongest = 0.150;    // seconds to the top
constexpr double kBendDelayShare = 0.12;                                 // of the note, at most
constexpr double kBendRiseShare = 0.40;
constexpr double kBendPush = 2.2;  // the rise is 1 - (1 - x)^kBendPush: quick, then easing
constexpr double kVibratoSlowest = 4.8, kVibratoFastest = 6.0;   // Hz
constexpr double kVibratoShallowest = 14, kVibratoDeepest = 26;  // cents, peak to peak
constexpr double kVibratoFadeSeconds = 0.040;

// Double tracking: each side is a little flat or sharp of the other, and hits the amplifier a
// little softer or harder.
constexpr double kDetuneLeast = 0.4, kDetuneMost = 1.2;  // cents, left flat and right sharp
constexpr double kDriveLeast = 0.3, kDriveMost = 0.8;    // dB, left softer and right harder
constexpr double kWheelUnitsPerCent = 8192.0 / 200.0;    // the default +-2 semitone range

// The synthesiser's gain: the clean guitar reaches the amplifier at the level of a pickup.
constexpr double kSynthGain = 0.40;
// Silence run through the amplifier before a recording, so that its filters have settled.
constexpr int kAmpWarmUp = 4096;

constexpr int kFadeInSamples = 11;   // 0.25 ms: the amplifier's output starts from silence
constexpr int kFadeOutSamples = 22;  // 0.5 ms: short enough that joints keep their level

// FluidSynth's guitar samples swell in over their first 10 ms or so; every message is sent this
// much ahead of its time (in whole blocks), so a note's attack is under way when it is due.
constexpr int kAttackLead = 9 * kBlock;  // 13.1 ms

// The muted-guitar program's pick click comes early in its samples and is what makes a chug cut
// through: its messages are sent less far ahead, so that little of the sample sounds before the
// pick strikes (where the palm has just silenced the chord before it).
constexpr int kMutedAttackLead = 3 * kBlock;  // 4.4 ms
static_assert(kMutedAttackLead <= kAttackLead);
constexpr bool isMutedChannel(int channel) {
  return channel == kChugChannel || channel == kChugChannel2 || channel == kHitChannel;
}
// A recording's first note is sent a little further ahead still: its attack is under way when the
// recording starts, so the joint with the recording before it is as tight as a note change in
// one hand.
constexpr int kFirstNoteExtraLead = 2 * kBlock;
constexpr int kPreRoll = kAttackLead + kFirstNoteExtraLead;

// Timing looseness: every event but the first starts up to this many blocks early or late.
constexpr int kLooseBlocks = 1;

// The keys sent to the synthesiser for a code on the tuning: what its tab shows sounds
// (playedKeys: a note's moved pitch, every note of a power chord's shape, a harmonic's partial
// above its string, the open strings a muted hit strikes), kept inside MIDI's 0 to 127.
std::vector<int> synthKeys(const Tuning& tuning, Code code) {
  std::vector<int> keys = playedKeys(tuning, code);
  for (int& key : keys) key = std::clamp(key, 0, 127);
  return keys;
}
// The one key of a code that sounds one: a note, a bend, a chug, a harmonic.
int synthKey(const Tuning& tuning, Code code) { return synthKeys(tuning, code).front(); }

// Snaps a sample offset to the nearest block boundary.
constexpr int toBlock(long long frame) { return static_cast<int>((frame + kBlock / 2) / kBlock * kBlock); }

// A small generator seeded from the segment's name (FNV-1a, then SplitMix64): the looseness of
// a recording is the same on every build and every machine.
class NameRandom {
 public:
  explicit NameRandom(const std::string& name) {
    state_ = 14695981039346656037ull;
    for (const char c : name) state_ = (state_ ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  // A whole number from -range to range.
  int spread(int range) {
    return static_cast<int>(next() % static_cast<std::uint64_t>(2 * range + 1)) - range;
  }
  // A number from lo up to hi.
  double between(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1p-53;
  }

 private:
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  std::uint64_t state_;
};

// The performance's number: p = 2 * (take - 1) + channel.
int performanceNumber(Performance p) { return 2 * (p.take - 1) + p.channel; }

// What one performance of a segment does its own way, drawn from the segment's name and the
// performance's number.
struct Feel {
  double detuneCents;
  double driveDb;
  double chugHoldSeconds;
  double bendDelaySeconds, bendRiseSeconds;
  double vibratoHz, vibratoCents, vibratoPhase;
};

Feel feelOf(const std::string& name, Performance performance) {
  NameRandom random(name + "/feel/" + std::to_string(performanceNumber(performance)));
  const double side = performance.channel == 0 ? -1.0 : 1.0;
  Feel f{};
  f.detuneCents = side * random.between(kDetuneLeast, kDetuneMost);
  f.driveDb = side * random.between(kDriveLeast, kDriveMost);
  f.chugHoldSeconds = random.between(kChugHoldShortest, kChugHoldLongest);
  f.bendDelaySeconds = random.between(kBendDelayShortest, kBendDelayLongest);
  // The two sides of a take bend apart: the left pushes in the quicker half of the range, the
  // right in the slower, so that a double-tracked bend never sounds as one.
  const double middleRise = (kBendRiseShortest + kBendRiseLongest) / 2;
  f.bendRiseSeconds = performance.channel == 0 ? random.between(kBendRiseShortest, middleRise)
                                               : random.between(middleRise, kBendRiseLongest);
  f.vibratoHz = random.between(kVibratoSlowest, kVibratoFastest);
  f.vibratoCents = random.between(kVibratoShallowest, kVibratoDeepest);
  f.vibratoPhase = random.between(0, 2 * std::numbers::pi);
  return f;
}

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
  int data1;           // key, controller or wheel value
  int data2;           // velocity or controller value
  bool exact = false;  // sent at its frame, not ahead of it as the attack of a note is
};

// Where in the pickup's buffer (kPreRoll frames ahead of the recording) a message is sent.
constexpr int sendFrame(const Action& a) {
  if (a.exact) return a.frame + kPreRoll;
  const int lead =
      (isMutedChannel(a.channel) ? kMutedAttackLead : kAttackLead) + (a.frame == 0 ? kFirstNoteExtraLead : 0);
  return a.frame + kPreRoll - lead;
}

// What the muting hand does to the amplifier's output from a frame on, until the next span.
struct Mute {
  enum Kind { kOpen, kChug, kHit, kRest };
  int frame;
  Kind kind;
};

struct Timeline {
  int tempo;
  int frames;  // the recording's length
  Feel feel;
  std::vector<Action> actions;
  std::vector<Mute> mutes;
  int chugs = 0;                              // chugs so far, to alternate their channels
  std::array<bool, kMidiChannels> sounded{};  // channels a string has been let ring on
  std::array<bool, kMidiChannels> choked{};   // channels a palm has silenced since

  // The wheel's centre on a channel: the performance's tuning in that channel's wheel range. The
  // fretting hand's pressure is what puts a side sharp or flat, so natural harmonics, which no
  // finger frets, sound true on both.
  int centre(int channel) const {
    if (channel == kHarmonicChannel) return kPitchCentre;
    const double unitsPerCent =
        channel == kHammerChannel ? kWheelUnitsPerCent * 2 / kHammerWheelRange : kWheelUnitsPerCent;
    return kPitchCentre + static_cast<int>(std::lround(feel.detuneCents * unitsPerCent));
  }

  int frameAt(double hundredths) const {
    return toBlock(std::llround(hundredths * kSampleRate * 60.0 / tempo / 100.0));
  }
  double hundredthsPerSecond() const { return tempo / 60.0 * 100.0; }
  void noteOn(int frame, int channel, int key, int velocity) {
    if (choked[static_cast<std::size_t>(channel)]) {
      control(frame, channel, kExpression, 127);
      choked[static_cast<std::size_t>(channel)] = false;
    }
    if (!isMutedChannel(channel)) sounded[static_cast<std::size_t>(channel)] = true;
    actions.push_back({frame, Action::kNoteOn, channel, key, std::clamp(velocity, 1, 127)});
  }
  void noteOff(int frame, int channel, int key) {
    actions.push_back({frame, Action::kNoteOff, channel, key, 0});
  }
  void wheel(int frame, int channel, int value) {
    actions.push_back({frame, Action::kPitchWheel, channel, value, 0});
  }
  void control(int frame, int channel, int controller, int value) {
    actions.push_back({frame, Action::kControl, channel, controller, value});
  }
};

// Where an event sounds: from its (loosened) start to the next event's start, or to the end.
struct Span {
  int from;
  int to;
};

bool startsHammerFigure(const std::vector<SegmentEvent>& events, std::size_t i) {
  if (i + 3 > events.size()) return false;
  const SegmentEvent &low = events[i], &high = events[i + 1], &back = events[i + 2];
  return isHammerFigure({low.code, high.code, back.code}, {low.duration, high.duration, back.duration});
}

// Low, high, low: one pick attack, the other two notes hammered on and pulled off. The picked
// note rings on through the figure while the wheel steps its pitch up and back, so there is no
// second attack. (FluidSynth's own legato starts new voices whenever the SoundFont splits the
// two keys into different zones, which guitar presets do.)
void addHammer(Timeline& t, Span low, Span high, Span back, int lowKey, int rise, int velocity) {
  t.wheel(low.from, kHammerChannel, t.centre(kHammerChannel));
  t.noteOn(low.from, kHammerChannel, lowKey, velocity);
  t.wheel(high.from, kHammerChannel, t.centre(kHammerChannel) + kHammerSemitone * rise);
  t.wheel(back.from, kHammerChannel, t.centre(kHammerChannel));
  t.noteOff(back.to, kHammerChannel, lowKey);
}

// The pitch of a bent note over time, in cents above its fret, `seconds` after the pick: a push
// that sets off quickly and eases into the quarter tone (not a symmetric S), then a vibrato that
// fades in around it.
double bendCents(const Feel& f, double seconds, double noteSeconds) {
  const double delay = std::min(f.bendDelaySeconds, kBendDelayShare * noteSeconds);
  const double rise = std::min(f.bendRiseSeconds, kBendRiseShare * noteSeconds);
  const double x = (seconds - delay) / rise;
  if (x <= 0) return 0;
  if (x < 1) return kBendCents * (1 - std::pow(1 - x, kBendPush));
  const double held = seconds - delay - rise;
  const double fade = std::min(1.0, held / kVibratoFadeSeconds);
  return kBendCents +
         fade * f.vibratoCents / 2 * std::sin(2 * std::numbers::pi * f.vibratoHz * held + f.vibratoPhase);
}

void addBend(Timeline& t, Span span, int key, int velocity) {
  t.wheel(span.from, kBendChannel, t.centre(kBendChannel));
  t.noteOn(span.from, kBendChannel, key, velocity);
  t.noteOff(span.to, kBendChannel, key);
  // The wheel moves once a block, through the note; unlike the attack, whose sound swells in,
  // the pitch follows it at once, so its moves are sent on time.
  const double noteSeconds = static_cast<double>(span.to - span.from) / kSampleRate;
  for (int frame = span.from + kBlock; frame < span.to; frame += kBlock) {
    const double cents = bendCents(t.feel, static_cast<double>(frame - span.from) / kSampleRate, noteSeconds);
    t.wheel(frame, kBendChannel,
            t.centre(kBendChannel) + static_cast<int>(std::lround(cents * kWheelUnitsPerCent)));
    t.actions.back().exact = true;
  }
}

// The notes the tab shows, root first: root and fifth, and the octave of a drop tuning's
// one-finger shape. The strings above the root sound a little softer.
void addPowerChord(Timeline& t, Span span, const std::vector<int>& keys, int velocity) {
  for (std::size_t i = 0; i < keys.size(); ++i)
    t.noteOn(span.from, kChordChannel, keys[i], velocity - (i > 0 ? 6 : 0));
  for (const int key : keys) t.noteOff(span.to, kChordChannel, key);
}

// The palm coming down on the strings silences whatever rings on them (a chord, a note) as the
// chug is picked: their expression falls to nothing over three blocks from the chug's frame, sent
// at that frame rather than ahead of it as an attack is.
void chokeOpenStrings(Timeline& t, int frame) {
  constexpr int kChokeSteps[] = {24, 4, 0};
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    const auto c = static_cast<std::size_t>(channel);
    if (!t.sounded[c] || t.choked[c]) continue;
    for (std::size_t step = 0; step < std::size(kChokeSteps); ++step) {
      Action a{frame + static_cast<int>(step) * kBlock, Action::kControl, channel, kExpression,
               kChokeSteps[step]};
      a.exact = true;
      t.actions.push_back(a);
    }
    t.choked[c] = true;
  }
}

// A palm-muted low string: the muted-guitar pluck dying away fast, cut well before the next
// event; the amplifier's output is muted after it (Mute::kChug).
void addChug(Timeline& t, Span span, int key, int velocity) {
  chokeOpenStrings(t, std::max(0, span.from - kPalmLeadFrames));
  const bool second = t.chugs++ % 2 == 1;
  const int channel = second ? kChugChannel2 : kChugChannel;
  const int to = toBlock(span.from + std::llround((span.to - span.from) * kChugGate));
  for (int frame = span.from; frame < to; frame += kBlock) {
    const double seconds = static_cast<double>(frame - span.from) / kSampleRate;
    const double db = std::min(kChugDecayPerSecond * seconds, kChugDecayFloor);
    // The expression controller's gain is 40 log10(value / 127) dB.
    const int value = static_cast<int>(std::lround(127.0 * std::pow(10.0, -db / 40.0)));
    t.control(frame, channel, kExpression, value);
  }
  t.noteOn(span.from, channel, key, velocity);
  t.noteOff(to, channel, key);
  t.mutes.push_back({span.from, Mute::kChug});
}

// Dead strings struck: a short muted strum over the three low strings, from the lowest.
void addMutedHit(Timeline& t, Span span, const std::vector<int>& keys, int velocity) {
  const int to = std::min(span.to, span.from + toBlock(std::llround(kHitSeconds * kSampleRate)));
  for (const int key : keys) {
    t.noteOn(span.from, kHitChannel, key, velocity);
    t.noteOff(to, kHitChannel, key);
  }
  t.mutes.push_back({span.from, Mute::kHit});
}

// The events' start frames in one performance: the first on the beat, every other one loosened by
// up to kLooseBlocks either way (never onto or before the one before it).
std::vector<int> startFrames(const SegmentRecipe& recipe, Performance performance, const Timeline& t) {
  NameRandom random(segmentName(recipe) + "/timing/" + std::to_string(performanceNumber(performance)));
  std::vector<int> starts;
  int at = 0;
  for (const SegmentEvent& e : recipe.events) {
    int frame = t.frameAt(at);
    if (!starts.empty())
      frame = std::max(starts.back() + kBlock, frame + kBlock * random.spread(kLooseBlocks));
    starts.push_back(std::min(frame, t.frames));
    at += e.duration;
  }
  return starts;
}

// Down and up strokes: on a grid of sixteenths the strokes on the second and fourth
// sixteenth of a beat are up strokes; in a beat of eighths, the off-beat eighth is. Triplets
// and sextuplets alternate from a down stroke on the beat.
std::vector<bool> upStrokes(const std::vector<SegmentEvent>& events) {
  std::vector<bool> up(events.size(), false);
  int at = 0;
  std::size_t beatStart = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (at % kBeatLength == 0) beatStart = i;
    const int inBeat = at % kBeatLength;
    bool sixteenths = false;
    for (std::size_t k = beatStart; k < events.size() && k < beatStart + 6; ++k)
      sixteenths = sixteenths || events[k].duration == kSixteenth;
    const Hundredths d = events[i].duration;
    if (d == kSixteenth || d == kEighth) {
      up[i] = sixteenths ? inBeat % kEighth != 0 : inBeat == kEighth;
    } else if (d == kSextuplet || d == kSextupletLast || d == kEighthTripletShort ||
               d == kEighthTripletLong || d == kTripletShort || d == kTripletLong) {
      up[i] = (i - beatStart) % 2 == 1;
    }
    at += d;
  }
  return up;
}

Timeline plan(const SegmentRecipe& recipe, Performance performance, const Tuning& tuning) {
  const std::string name = segmentName(recipe);
  Timeline t{recipe.tempo, recipe.samples(), feelOf(name, performance), {}, {}};
  const std::vector<SegmentEvent>& events = recipe.events;
  const std::vector<int> starts = startFrames(recipe, performance, t);
  const std::vector<bool> up = upStrokes(events);
  NameRandom velocities(name + "/velocity/" + std::to_string(performanceNumber(performance)));
  // The performance's tuning on every channel before anything sounds.
  for (const ChannelProgram& cp : kPrograms) t.wheel(0, cp.channel, t.centre(cp.channel));
  for (const int channel : {kChugChannel, kChugChannel2}) t.control(0, channel, kVolume, kChugVolume);
  const auto span = [&](std::size_t i) {
    return Span{starts[i], i + 1 < starts.size() ? starts[i + 1] : t.frames};
  };
  int start = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const SegmentEvent& e = events[i];
    const bool onBeat = start % kBeatLength == 0;
    const int shift = (recipe.beatPosition == 1 && start == 0 ? kBarAccent : 0) + (up[i] ? kUpStroke : 0) +
                      velocities.spread(kVelocitySpread);
    const Code code = e.code;
    if (onBeat && startsHammerFigure(events, i)) {
      addHammer(t, span(i), span(i + 1), span(i + 2), synthKey(tuning, code), events[i + 1].code - code,
                kNoteVelocity + shift);
      t.mutes.push_back({starts[i], Mute::kOpen});
      start += events[i].duration + events[i + 1].duration + events[i + 2].duration;
      i += 2;
      continue;
    }
    const Span s = span(i);
    if (code == kMuted) {
      addMutedHit(t, s, synthKeys(tuning, code), kHitVelocity + shift);
    } else if (code == kChug || isBassChug(code)) {
      addChug(t, s, synthKey(tuning, code), kChugVelocity + shift);
    } else if (isNote(code)) {
      t.noteOn(s.from, kNoteChannel, synthKey(tuning, code), kNoteVelocity + shift);
      t.noteOff(s.to, kNoteChannel, synthKey(tuning, code));
      t.mutes.push_back({s.from, Mute::kOpen});
    } else if (isBend(code)) {
      addBend(t, s, synthKey(tuning, code), kNoteVelocity + shift);
      t.mutes.push_back({s.from, Mute::kOpen});
    } else if (isPowerChord(code)) {
      addPowerChord(t, s, synthKeys(tuning, code), kChordVelocity + shift);
      t.mutes.push_back({s.from, Mute::kOpen});
    } else if (harmonicOf(code) != nullptr) {
      t.noteOn(s.from, kHarmonicChannel, synthKey(tuning, code), kHarmonicVelocity + shift);
      t.noteOff(s.to, kHarmonicChannel, synthKey(tuning, code));
      t.mutes.push_back({s.from, Mute::kOpen});
    } else {
      // Rests, and codes no guitar sound stands for: the strings are muted.
      t.mutes.push_back({s.from, Mute::kRest});
    }
    start += e.duration;
  }
  // Events at the same frame keep the order they were written in: a controller or the wheel is
  // set before the note it shapes starts, and a note ending where the next begins stops first.
  std::stable_sort(t.actions.begin(), t.actions.end(), [](const Action& a, const Action& b) {
    if (a.frame != b.frame) return a.frame < b.frame;
    return a.kind == Action::kNoteOff && b.kind != Action::kNoteOff;
  });
  return t;
}

// The muting hand's gain at every frame of the amplifier's output. Each span starts from the
// gain the one before ended on and reaches its own within half a millisecond, so that a string
// let ring again after a mute does not click.
std::vector<float> muteGains(const Timeline& t, bool withPunch = true) {
  std::vector<float> gain(static_cast<std::size_t>(t.frames), 1.0f);
  for (std::size_t m = 0; m < t.mutes.size(); ++m) {
    const int from = t.mutes[m].frame;
    const int to = m + 1 < t.mutes.size() ? t.mutes[m + 1].frame : t.frames;
    const double before = from == 0 ? (t.mutes[m].kind == Mute::kRest ? 0.0 : 1.0)
                                    : static_cast<double>(gain[static_cast<std::size_t>(from - 1)]);
    for (int f = from; f < to; ++f) {
      const double seconds = static_cast<double>(f - from) / kSampleRate;
      double g = 1.0;
      switch (t.mutes[m].kind) {
        case Mute::kOpen: break;
        case Mute::kChug: {
          const double db =
              std::max(kChugFloorDb, -kChugFallDbPerSecond * std::max(0.0, seconds - t.feel.chugHoldSeconds));
          // The pick's attack stands above the ringing string, then gives way to it.
          const double punch =
              seconds < kChugPunchSeconds ? 1.0 : std::max(0.0, 2.0 - seconds / kChugPunchSeconds);
          g = std::pow(10.0, (kChugBodyDb + db + (withPunch ? kChugPunchDb : 0.0) * punch) / 20.0);
          break;
        }
        case Mute::kHit:
          g = seconds < kHitSeconds ? 1.0 : std::max(0.0, 1.0 - (seconds - kHitSeconds) / kHitFallSeconds);
          break;
        case Mute::kRest: g = 0.0; break;
      }
      const double ramp = t.mutes[m].kind == Mute::kRest ? kRestFallSeconds : kGateOpenSeconds;
      const double x = std::min(1.0, seconds / ramp);
      gain[static_cast<std::size_t>(f)] = static_cast<float>(before + (g - before) * x);
    }
  }
  return gain;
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

// FluidSynth keeps process-wide state behind its own locks, which ThreadSanitizer cannot see:
// the log functions, and the cache of loaded SoundFont samples that every synthesiser's load
// and unload goes through. Instruments are made and taken down under this lock, one at a time;
// each records on its own thread in parallel.
std::mutex& synthLifetimeLock() {
  static std::mutex m;
  return m;
}

struct Instrument::State {
  Tuning tuning;
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  int soundFontId = -1;
  std::vector<float> left;
  std::vector<float> right;
  std::array<float, 2 * kBlock> discard{};
  AmpChain amp{defaultAmpStages(), kSampleRate};

  ~State() {
    const std::lock_guard lifetime(synthLifetimeLock());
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
      fluid_synth_set_gen(synth, channel, GEN_VOLENVRELEASE, kNoteReleaseShortening);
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

Instrument::Instrument(const std::filesystem::path& soundFont, Tuning tuning)
    : state_(std::make_unique<State>()) {
  const std::lock_guard lifetime(synthLifetimeLock());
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
  s.tuning = std::move(tuning);
  s.settings = new_fluid_settings();
  if (!s.settings) throw InstrumentError(withFluidErrors("cannot create FluidSynth settings"));
  s.setNum("synth.sample-rate", kSampleRate);
  s.setNum("synth.gain", kSynthGain);
  s.setInt("synth.reverb.active", 0);  // segments are joined end to end: tails would be cut
  s.setInt("synth.chorus.active", 0);
  s.setInt("synth.audio-channels", 1);
  s.setInt("synth.audio-groups", 1);
  s.setInt("synth.cpu-cores", 1);
  s.setInt("synth.threadsafe-api", 0);  // one instrument per thread
  // Loaded whole and unlocked, a SoundFont's samples come from FluidSynth's sample cache: every
  // synthesiser of the process that loads the same file (the builder's jobs, the drum kit) shares
  // one copy, and a further instrument costs about 11 MB instead of the font's size (150 MB for
  // Debian's). Settings that differ between them would load a copy each.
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

const Tuning& Instrument::tuning() const { return state_->tuning; }

// The pickup's signal with kPreRoll frames in front, where the messages due at the very start
// are sent.
std::vector<float> Instrument::pickupWithLead(const SegmentRecipe& recipe, Performance performance) {
  State& s = *state_;
  const int samples = std::max(0, recipe.samples());
  const int frames = (kPreRoll + samples + kBlock - 1) / kBlock * kBlock;
  s.left.assign(static_cast<std::size_t>(frames), 0.0f);
  s.right.assign(static_cast<std::size_t>(frames), 0.0f);
  s.reset();

  Timeline timeline = plan(recipe, performance, s.tuning);
  // In the order they are sent: the attacks go out ahead of their frames, a palm's choke at its.
  std::stable_sort(timeline.actions.begin(), timeline.actions.end(),
                   [](const Action& a, const Action& b) { return sendFrame(a) < sendFrame(b); });
  int done = 0;
  for (const Action& a : timeline.actions) {
    const int frame = std::min(sendFrame(a), frames);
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
  std::vector<float> out(static_cast<std::size_t>(kPreRoll + samples));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = 0.5f * (s.left[i] + s.right[i]);
  return out;
}

std::vector<float> Instrument::recordPickup(const SegmentRecipe& recipe, Performance performance) {
  std::vector<float> out = pickupWithLead(recipe, performance);
  out.erase(out.begin(), out.begin() + kPreRoll);
  return out;
}

std::vector<float> Instrument::record(const SegmentRecipe& recipe, Performance performance) {
  // The pickup's signal at the performance's drive, then the amplifier and cabinet, then the
  // muting hand.
  std::vector<float> out = pickupWithLead(recipe, performance);
  const Timeline timeline = plan(recipe, performance, state_->tuning);
  const auto drive = static_cast<float>(std::pow(10.0, timeline.feel.driveDb / 20.0));
  for (float& v : out) v *= drive;
  state_->amp.process(out, kAmpWarmUp);
  out.erase(out.begin(), out.begin() + kPreRoll);
  const int samples = static_cast<int>(out.size());
  const std::vector<float> gains = muteGains(timeline);
  // The pick's attack on a chug is the string's top, not its low E: below the crossover a chug
  // sounds at the hand's gain without the attack's lift (the two Linkwitz-Riley bands add back
  // to the whole at every level). Lifting the low E's resonance too only made peaks, not weight.
  std::vector<float> lows;
  if (timeline.chugs > 0) {
    lows = out;
    Cabinet(kPunchLowBand, kSampleRate).process(lows);
    Cabinet(kPunchHighBand, kSampleRate).process(out);
    const std::vector<float> body = muteGains(timeline, false);
    for (int i = 0; i < samples; ++i) {
      const auto k = static_cast<std::size_t>(i);
      out[k] = out[k] * gains[k] + lows[k] * body[k];
    }
  } else {
    for (int i = 0; i < samples; ++i) out[static_cast<std::size_t>(i)] *= gains[static_cast<std::size_t>(i)];
  }
  const int fadeIn = std::min(kFadeInSamples, samples / 2);
  const int fadeOut = std::min(kFadeOutSamples, samples / 2);
  for (int i = 0; i < samples; ++i) {
    float g = 1.0f;
    // Raised-cosine fades at both ends, so that recordings join without clicks.
    if (i < fadeIn) g *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * i / fadeIn));
    if (samples - 1 - i < fadeOut)
      g *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * (samples - 1 - i) / fadeOut));
    out[static_cast<std::size_t>(i)] *= g;
  }
  // Last, the limiter: the peaks the attacks and the low E's resonance make are held to the
  // ceiling, so the set's one gain lifts the guitar's body as a record's dense guitar sounds.
  limitPeaks(out, kLimiter);
  return out;
}

StereoRecording Instrument::recordTake(const SegmentRecipe& recipe, int take) {
  StereoRecording out;
  out.left = record(recipe, {take, 0});
  out.right = record(recipe, {take, 1});
  return out;
}

std::vector<PlannedAttack> plannedAttacks(const SegmentRecipe& recipe, Performance performance,
                                          const Tuning& tuning) {
  std::vector<PlannedAttack> out;
  for (const Action& a : plan(recipe, performance, tuning).actions) {
    if (a.kind == Action::kNoteOn) out.push_back({a.frame, a.data1, a.data2});
  }
  return out;
}

std::vector<float> plannedMuteGains(const SegmentRecipe& recipe, Performance performance) {
  return muteGains(plan(recipe, performance, eStandard()));
}

std::vector<std::int16_t> toPcm(std::span<const float> recording, double gain) {
  std::vector<std::int16_t> out(recording.size());
  for (std::size_t i = 0; i < recording.size(); ++i) {
    const double scaled = std::clamp(std::round(recording[i] * gain * 32767.0), -32768.0, 32767.0);
    out[i] = static_cast<std::int16_t>(scaled);
  }
  return out;
}

std::vector<std::int16_t> toPcm(const StereoRecording& recording, double gain) {
  const std::vector<std::int16_t> left = toPcm(recording.left, gain), right = toPcm(recording.right, gain);
  std::vector<std::int16_t> out(2 * std::min(left.size(), right.size()));
  for (std::size_t i = 0; i < out.size() / 2; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  return out;
}

double peakOf(const StereoRecording& recording) {
  return std::max(peakOf(recording.left), peakOf(recording.right));
}

double peakOf(std::span<const float> recording) {
  double peak = 0;
  for (const float v : recording) peak = std::max(peak, static_cast<double>(std::fabs(v)));
  return peak;
}

}  // namespace riff
