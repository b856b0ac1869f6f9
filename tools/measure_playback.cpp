// measure_playback: how well playback's light keeps time with its sound. Runs the app (its
// Create and Play, the real sample set, real timers on SDL's clock in a loop like the window's:
// it wakes when a timer is due, and a frame drawn after a timer waits for a 60 Hz display
// refresh) with SDL_mixer on SDL's disk audio driver, which writes the mixed output to a file.
// Logs when each tab number turns red, when the frame showing it is done and when each output
// buffer is mixed, finds the note onsets in the recorded output, and prints Play-to-first-sound
// and the lags from light to sound.
//
// The device plays stereo frames, and the disk driver's file holds them as the mixer made
// them; temp.wav is read by the channel count its header gives. Every position here counts
// frames, and onsets are found in the mono sum of the two sides.
//
// The disk driver paces itself by sleeping a whole number of milliseconds per buffer (11 ms
// for a 512-frame buffer of 11.6 ms), so its output runs faster than real time and positions
// in its file are not wall-clock times. A real device consumes samples at the nominal rate.
// The lag is therefore computed as a real device would play the output: the first buffer of
// the sound is emitted when it was mixed (the disk driver writes it right then), every later
// sample at 44.1 kHz from there. A real device adds the audio it holds queued ahead of the
// buffer being mixed (its own latency), which this cannot see.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/app.h"
#include "base/files.h"
#include "engine/headless.h"
#include "engine/sdl/audio.h"
#include "engine/sdl/dialogs.h"
#include "instrument/segment.h"
#include "render/sample_set.h"
#include "render/wav.h"

namespace {

using namespace riff;

double nowMs() {
  static const double perMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
  return static_cast<double>(SDL_GetPerformanceCounter()) / perMs;
}

// One mixed output buffer: when the mixer finished it and the output frame it starts at.
struct Mixed {
  double ms;
  std::uint64_t start;
  int frames;
};

// Filled on the audio thread; read after the device is closed.
struct MixLog {
  std::vector<Mixed> entries = std::vector<Mixed>(1 << 20);
  std::atomic<std::size_t> count{0};
  std::uint64_t frames = 0;  // audio thread only
};

// The mixer's frame: a 16-bit sample for each of the output's channels.
constexpr int kFrameBytes = engine::Audio::kOutputChannels * 2;

void SDLCALL logMix(void* data, Uint8*, int bytes) {
  auto& log = *static_cast<MixLog*>(data);
  const int frames = bytes / kFrameBytes;
  const std::size_t i = log.count.load(std::memory_order_relaxed);
  if (i < log.entries.size()) {
    log.entries[i] = {nowMs(), log.frames, frames};
    log.count.store(i + 1, std::memory_order_release);
  }
  log.frames += static_cast<std::uint64_t>(frames);
}

// The engine's Audio passed through to SDL_mixer, noting when the sound is started.
class TimedAudio final : public engine::Audio {
 public:
  explicit TimedAudio(engine::Audio& inner) : inner_(inner) {}
  Sound load(const std::filesystem::path& file) override { return inner_.load(file); }
  void play(Sound sound, int channel, int loops) override {
    playedMs = nowMs();
    inner_.play(sound, channel, loops);
  }
  void setVolume(int channel, float volume) override { inner_.setVolume(channel, volume); }
  void stopAll() override { inner_.stopAll(); }
  void release(Sound sound) override { inner_.release(sound); }
  double playedMs = 0;

 private:
  engine::Audio& inner_;
};

// Sound as frames of interleaved 16-bit samples.
struct Frames {
  int channels = 1;
  std::vector<std::int16_t> samples;

  std::size_t size() const { return samples.size() / static_cast<std::size_t>(channels); }
  bool silent(std::size_t frame) const {
    for (int c = 0; c < channels; ++c)
      if (samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] != 0)
        return false;
    return true;
  }
  // The mono sum: the mean of the frame's sides.
  double mono(std::size_t frame) const {
    double sum = 0;
    for (int c = 0; c < channels; ++c)
      sum += samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    return sum / channels;
  }
};

// What one playback left to analyse.
struct Run {
  Riff riff;
  Frames file;                       // temp.wav's frames
  double pressMs = 0, playedMs = 0;  // Play released; the sound started on its channel
  std::vector<double> lightMs;       // per event of both passes: turned red; NaN when never seen
  std::vector<double> shownMs;       // the end of the frame that drew it red
};

Frames framesOf(const std::string& bytes, std::size_t skip, int channels) {
  return {channels, segmentSamples(std::string_view(bytes).substr(std::min(bytes.size(), skip)))};
}

// temp.wav's frames, by the channel count in its header (a canonical 44-byte one).
Frames wavFrames(const std::string& bytes) {
  int channels = 1;
  if (bytes.size() >= kHeaderSize && bytes.compare(0, 4, "RIFF") == 0) {
    channels = static_cast<unsigned char>(bytes[22]) | static_cast<unsigned char>(bytes[23]) << 8;
  }
  if (channels < 1 || channels > 2)
    throw std::runtime_error("temp.wav has " + std::to_string(channels) + " channels");
  return framesOf(bytes, kHeaderSize, channels);
}

std::optional<std::size_t> firstSound(const Frames& s, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (!s.silent(i)) return i;
  }
  return std::nullopt;
}

// Onset detection, in the mono sum: energy of the first difference (which stresses attacks)
// in 1 ms blocks, against the mean of the 10 ms ending 5 ms before. The onset is the first
// block near the expected place whose ratio reaches a quarter of the largest ratio there (and
// at least 4).
constexpr int kBlock = kSampleRate / 1000;

std::vector<double> blockEnergy(const Frames& s) {
  std::vector<double> e(s.size() / kBlock, 0.0);
  for (std::size_t b = 0; b < e.size(); ++b) {
    for (std::size_t i = b * kBlock; i < (b + 1) * kBlock; ++i) {
      const double d = i == 0 ? 0.0 : s.mono(i) - s.mono(i - 1);
      e[b] += d * d;
    }
  }
  return e;
}

std::optional<double> onsetNear(const std::vector<double>& e, double expectedFrame) {
  const auto expected = static_cast<long>(expectedFrame / kBlock);
  const long from = std::max(16L, expected - 25),
             to = std::min(static_cast<long>(e.size()) - 1, expected + 40);
  if (from > to) return std::nullopt;
  std::vector<double> ratio;
  for (long f = from; f <= to; ++f) {
    double background = 0;
    for (long b = f - 15; b < f - 5; ++b) background += e[static_cast<std::size_t>(b)];
    ratio.push_back(e[static_cast<std::size_t>(f)] / (background / 10 + 1e4));
  }
  const double best = *std::max_element(ratio.begin(), ratio.end());
  if (best < 4) return std::nullopt;
  for (std::size_t i = 0; i < ratio.size(); ++i) {
    if (ratio[i] >= std::max(4.0, best / 4))
      return static_cast<double>((from + static_cast<long>(i)) * kBlock);
  }
  return std::nullopt;
}

struct Stats {
  std::vector<double> v;
  void add(double x) { v.push_back(x); }
  std::string line() {
    if (v.empty()) return "none";
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) {
      return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << "median " << at(0.5) << " ms, min " << v.front() << ", p95 "
        << at(0.95) << ", max " << v.back() << " (" << v.size() << ")";
    return out.str();
  }
};

int measure(int argc, char** argv) {
  CLI::App cli{"Measures playback's light against its sound on SDL's disk audio driver.", "measure_playback"};
  std::filesystem::path samples = RIFF_SAMPLE_SET_DIR;
  std::filesystem::path out = std::filesystem::temp_directory_path() / "riff-measure-playback";
  int riffsPerTempo = 3;
  double frameMs = 1000.0 / 60;
  std::uint64_t seed = 1;
  bool printEvents = false;
  cli.add_option("--samples", samples, "The sample set folder")->check(CLI::ExistingDirectory);
  cli.add_option("--out", out, "Where the recording and the app's files go");
  cli.add_option("--riffs", riffsPerTempo, "Riffs played at each tempo")->check(CLI::Range(1, 50));
  cli.add_option("--frame-ms", frameMs, "The display's refresh period a drawn frame waits for (0: none)")
      ->check(CLI::Range(0.0, 100.0));
  cli.add_option("--seed", seed, "The generator's seed");
  cli.add_flag("--events", printEvents, "Print each event's times");
  CLI11_PARSE(cli, argc, argv);

  // A first launch each time: the app's saved state starts afresh.
  std::filesystem::remove_all(out / "documents");
  std::filesystem::create_directories(out / "documents");
  const std::filesystem::path recording = out / "output.raw";
  SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
  SDL_setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);

  RecordingConsole console;
  SampleSet set(samples, out / "cache", std::nullopt, console);
  std::vector<Run> runs;
  MixLog mixLog;
  {
    engine::sdl::SdlAudio sdlAudio(16, console);
    if (!sdlAudio.ok()) {
      std::cerr << "measure_playback: " << sdlAudio.error() << '\n';
      return 1;
    }
    // Through the audio: its mixer's thread sleeps holding SDL's lock while nothing plays.
    sdlAudio.withMixer([&] { Mix_SetPostMix(logMix, &mixLog); });
    TimedAudio audio(sdlAudio);
    engine::sdl::SdlClock clock;
    engine::Timers timers(clock);
    engine::ScriptedDialogs dialogs(timers);
    engine::Stage stage;
    engine::Folders folders{samples.parent_path(), out / "documents", out / "temp"};
    app::Options options;
    options.seed = seed;
    app::App app({stage, timers, audio, dialogs, console, folders, set}, options);
    app.start();

    // The window's frame loop: sleep until the next timer is due (whole milliseconds, rounded
    // up), fire what is due, and when something fired draw a frame, which waits for the
    // display's next refresh (every frameMs).
    double vblank = nowMs();
    const auto sleepUntil = [](double when) {
      const double wait = when - nowMs();
      if (wait > 1) SDL_Delay(static_cast<Uint32>(wait - 1));
      while (nowMs() < when) {
      }
    };
    const auto turn = [&] {
      if (const std::optional<double> due = timers.nextDue()) {
        const double until = *due - clock.nowMs();
        if (until > 0) SDL_Delay(static_cast<Uint32>(std::ceil(until)));
      }
      return timers.runDue();
    };
    const auto present = [&] {
      if (frameMs <= 0) return;
      const double now = nowMs();
      while (vblank <= now) vblank += frameMs;
      sleepUntil(vblank);
    };
    const auto settle = [&] {
      do {
        if (turn()) present();
      } while (app.screen().blockerShown() || timers.count() > 0);
    };
    const auto redNow = [&]() -> int {
      const TabObjects& tab = app.screen().tab();
      for (int i = 1; i <= static_cast<int>(tab.events.size()); ++i) {
        if (tab.event(i)->number->colour == app.screen().tabStyle().highlightColour) return i;
      }
      return 0;
    };

    for (const int tempo : {180, 120}) {
      for (int made = 0; made < riffsPerTempo;) {
        app.create();
        settle();
        if (app.session().riff().tempo != tempo) continue;
        ++made;
        Run run;
        run.riff = app.session().riff();
        const std::size_t n = run.riff.events.size();
        run.lightMs.assign(2 * n, NAN);
        run.shownMs.assign(2 * n, NAN);
        run.pressMs = nowMs();
        app.playOrStop();
        int last = 0;          // the number lit last
        std::size_t pass = 0;  // the second pass starts when the numbers start again from low
        do {
          if (!turn()) continue;
          const int red = redNow();
          std::optional<std::size_t> slot;
          if (red != 0 && red != last) {
            if (last != 0 && red < last) pass = 1;
            slot = pass * n + static_cast<std::size_t>(red - 1);
            run.lightMs[*slot] = nowMs();
            last = red;
          }
          present();
          if (slot) run.shownMs[*slot] = nowMs();
        } while (app.session().playing() || timers.count() > 0);
        run.playedMs = audio.playedMs;
        run.file = wavFrames(*readWholeFile(out / "temp" / "temp.wav"));
        runs.push_back(std::move(run));
        sleepUntil(nowMs() + 300);  // the last notes reach the recording
      }
    }
    sdlAudio.withMixer([] { Mix_SetPostMix(nullptr, nullptr); });
  }  // closes the device: the recording is complete

  const Frames output = framesOf(*readWholeFile(recording), 0, engine::Audio::kOutputChannels);
  const std::vector<double> energy = blockEnergy(output);
  const std::size_t mixes = mixLog.count.load(std::memory_order_acquire);
  const std::vector<Mixed> mixed(mixLog.entries.begin(), mixLog.entries.begin() + static_cast<long>(mixes));

  std::cout << std::fixed << std::setprecision(1);
  if (mixes > 1) {
    const double span = mixed.back().ms - mixed.front().ms;
    const double rate = static_cast<double>(mixed.back().start - mixed.front().start) / span * 1000;
    std::cout << "device: SDL disk driver, " << kSampleRate << " Hz stereo, " << mixed.front().frames
              << "-frame buffers (" << 1000.0 * mixed.front().frames / kSampleRate << " ms); it consumed "
              << rate << " frames per wall-clock second (nominal " << kSampleRate << ")\n";
  }
  for (const std::string& line : console.lines) {
    if (line.find("missing") != std::string::npos) std::cout << "sample set: " << line << '\n';
  }

  // Lag tables: from the light (turned red, or drawn red) to the sound (the event's first
  // frame, or its detected onset), by pass and by tempo.
  struct Lags {
    Stats first, second, at120, at180;
    void add(double lag, bool firstPass, int tempo) {
      (firstPass ? first : second).add(lag);
      (tempo == 180 ? at180 : at120).add(lag);
    }
    void print(const char* title) {
      Stats all;
      all.v = first.v;
      all.v.insert(all.v.end(), second.v.begin(), second.v.end());
      std::cout << title << "\n  first pass:  " << first.line() << "\n  second pass: " << second.line()
                << "\n  at 120:      " << at120.line() << "\n  at 180:      " << at180.line()
                << "\n  all:         " << all.line() << '\n';
    }
  };
  Stats pressToSound, playToMix, attack;
  Lags litToStart, litToOnset, shownToStart, shownToOnset;
  int events = 0, undetected = 0, unlit = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run& run = runs[r];
    // The sound starts at the beginning of the first buffer mixed after it was started on its
    // channel, or of the one after when a mix was under way at the call. The
    // recording says which: the file's first sound must stand as far into that buffer as it
    // stands into the file.
    const auto inFile = firstSound(run.file);
    auto firstMix =
        std::find_if(mixed.begin(), mixed.end(), [&](const Mixed& m) { return m.ms >= run.playedMs; });
    for (int tries = 0; inFile && firstMix != mixed.end() && tries < 3; ++tries, ++firstMix) {
      if (firstSound(output, firstMix->start) == firstMix->start + *inFile) break;
    }
    if (!inFile || firstMix == mixed.end() ||
        firstSound(output, firstMix->start) != firstMix->start + *inFile) {
      std::cout << "riff " << r + 1 << ": its sound was not found in the recording; left out\n";
      continue;
    }
    const auto start = static_cast<double>(firstMix->start);
    // Output frame `start` leaves the mixer (and the disk driver writes it) at firstMix->ms; a
    // device at the nominal rate plays each later frame 1/44100 s after the one before.
    const auto heardAt = [&](double frame) { return firstMix->ms + (frame - start) * 1000 / kSampleRate; };
    pressToSound.add(firstMix->ms - run.pressMs);
    playToMix.add(firstMix->ms - run.playedMs);
    const std::size_t n = run.riff.events.size();
    const int tempo = run.riff.tempo;
    int t = 0;
    for (std::size_t j = 0; j < 2 * n; ++j) {
      const NoteEvent& e = run.riff.events[j % n];
      // Where the event starts in the recording.
      const double nominal = start + static_cast<double>(kSampleRate) * 60 * t / tempo / 100;
      t += e.sleep;
      if (e.note == kRest) continue;
      ++events;
      const double lit = run.lightMs[j], shown = run.shownMs[j];
      if (std::isnan(lit)) {
        ++unlit;
        continue;
      }
      litToStart.add(heardAt(nominal) - lit, j < n, tempo);
      shownToStart.add(heardAt(nominal) - shown, j < n, tempo);
      const auto onset = onsetNear(energy, nominal);
      if (printEvents) {
        std::cout << "riff " << r + 1 << " event " << j + 1 << ": lit " << lit - run.pressMs << ", drawn "
                  << shown - run.pressMs << ", starts " << heardAt(nominal) - run.pressMs;
        if (onset) std::cout << ", onset " << heardAt(*onset) - run.pressMs;
        std::cout << " ms after Play\n";
      }
      if (!onset) {
        ++undetected;
        continue;
      }
      attack.add((*onset - nominal) * 1000 / kSampleRate);
      litToOnset.add(heardAt(*onset) - lit, j < n, tempo);
      shownToOnset.add(heardAt(*onset) - shown, j < n, tempo);
    }
  }
  std::cout << runs.size() << " riffs, " << events << " sounding events over both passes; " << undetected
            << " without a clear onset, " << unlit << " never seen red\n";
  std::cout << "Play released -> first sample mixed: " << pressToSound.line() << '\n';
  std::cout << "  of which sound started on its channel -> first sample mixed: " << playToMix.line() << '\n';
  std::cout << "Lags, positive when the sound comes after the light:\n";
  litToStart.print("number turned red -> the event's first sample");
  litToOnset.print("number turned red -> the event's detected onset");
  shownToStart.print("frame showing it red done -> the event's first sample");
  shownToOnset.print("frame showing it red done -> the event's detected onset");
  std::cout << "detected onset - first sample (the recordings' attack, and the detector): " << attack.line()
            << '\n';
  std::cout << "A real device adds the audio it holds queued ahead of the mixer to every lag.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return measure(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "measure_playback: " << e.what() << '\n';
    return 1;
  }
}
