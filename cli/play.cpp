#include "cli/play.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "base/files.h"
#include "engine/sdl/audio.h"
#include "instrument/instrument.h"
#include "output/sample_set.h"
#include "output/sample_set_builder.h"
#include "output/wav.h"

namespace riff::cli {

namespace fs = std::filesystem;

std::atomic<bool> interrupted{false};

int playingTempo(int tempo, int speed) {
  return std::max(1, static_cast<int>(std::lround(tempo * speed / 100.0)));
}

std::vector<LightStep> lightSchedule(const Riff& riff, int tempo, int loops, double leadMs) {
  std::vector<LightStep> steps;
  const double beatMs = 60000.0 / tempo;
  double at = leadMs;
  for (int play = 0; play < std::max(1, loops); ++play) {
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < riff.events.size(); ++i) {
        steps.push_back({at, static_cast<int>(i)});
        at += riff.events[i].sleep * beatMs / 100.0;
      }
    }
  }
  steps.push_back({at, -1});
  return steps;
}

std::array<std::string, kTabLines> litTab(const std::array<std::string, kTabLines>& tab,
                                          const std::vector<int>& columns, int event) {
  std::array<std::string, kTabLines> lines = tab;
  if (event < 0 || static_cast<std::size_t>(event) >= columns.size()) return lines;
  const auto column = static_cast<std::size_t>(columns[static_cast<std::size_t>(event)]);
  for (std::string& line : lines) {
    if (column + 2 > line.size()) continue;
    line = line.substr(0, column) + "\x1b[7m" + line.substr(column, 2) + "\x1b[0m" + line.substr(column + 2);
  }
  return lines;
}

namespace {

// Segments recorded at another tempo than the set's: the same names, played slower by the
// instrument, kept for the run.
class SlowedSegments final : public SegmentSource {
 public:
  SlowedSegments(int speed, const fs::path& soundFont, double gain)
      : speed_(speed), instrument_(soundFont), gain_(gain) {}
  std::string segment(const std::string& name) override {
    if (const auto it = made_.find(name); it != made_.end()) return it->second;
    std::optional<SegmentRecipe> recipe = parseSegmentName(name);
    if (!recipe) return {};
    recipe->tempo = playingTempo(recipe->tempo, speed_);
    return made_[name] = segmentBytes(instrument_.render(*recipe, gain_));
  }

 private:
  int speed_;
  Instrument instrument_;
  double gain_;
  std::map<std::string, std::string> made_;
};

// A bar of clicks at `tempo`: a short high click on the first beat, lower ones after.
std::string countInBar(int tempo) {
  const int beat = kSampleRate * 60 / tempo;
  std::string data(static_cast<std::size_t>(beat) * 4 * 2, '\0');
  std::vector<std::int16_t> samples(static_cast<std::size_t>(beat) * 4, 0);
  const int click = kSampleRate / 50;  // 20 ms
  for (int b = 0; b < 4; ++b) {
    const double hz = b == 0 ? 1760.0 : 1320.0;
    for (int i = 0; i < click; ++i) {
      const double fade = 1.0 - static_cast<double>(i) / click;
      samples[static_cast<std::size_t>(b * beat + i)] =
          static_cast<std::int16_t>(12000 * fade * std::sin(2 * 3.14159265358979 * hz * i / kSampleRate));
    }
  }
  return segmentBytes(samples);
}

void onInterrupt(int) { interrupted = true; }

// The terminal: the tab redrawn in place; restored however the play ends.
class TabDisplay {
 public:
  TabDisplay(std::ostream& out, bool terminal, std::array<std::string, kTabLines> tab,
             std::vector<int> columns)
      : out_(out), terminal_(terminal), tab_(std::move(tab)), columns_(std::move(columns)) {
    for (const std::string& line : tab_) out_ << line << '\n';
    if (terminal_) out_ << kHideCursor;
    out_ << std::flush;
  }
  ~TabDisplay() {
    if (!terminal_) return;
    show(-1);
    out_ << kRestoreTerminal << std::flush;
  }
  void show(int event) {
    if (!terminal_) return;
    out_ << "\x1b[" << kTabLines << "A";
    for (const std::string& line : litTab(tab_, columns_, event)) out_ << '\r' << line << "\x1b[K\n";
    out_ << std::flush;
  }

 private:
  std::ostream& out_;
  bool terminal_;
  std::array<std::string, kTabLines> tab_;
  std::vector<int> columns_;
};

}  // namespace

int play(const Riff& riff, const PlayOptions& options, bool terminal, std::ostream& out, std::ostream& err) {
  const int tempo = playingTempo(riff.tempo, options.speed);
  // The riff as a WAV file (two passes), and a bar of clicks, in a folder of this run's own.
  std::string pattern = (fs::temp_directory_path() / "riffgen-play-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    err << "riffgen: cannot make a folder in " << fs::temp_directory_path().string() << '\n';
    return 1;
  }
  struct Cleanup {
    fs::path folder;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  } cleanup{pattern};
  const fs::path riffFile = cleanup.folder / "riff.wav", clickFile = cleanup.folder / "count-in.wav";
  StreamConsole console(err, "riffgen: ");
  const std::optional<fs::path> soundFont = options.soundFont ? options.soundFont : defaultSoundFont();
  SampleSet set(options.samples, defaultSegmentCache(), soundFont, console);
  bool written = false;
  if (options.speed == 100) {
    written = exportWav(riff, set.header(), set, riffFile);
  } else {
    if (!soundFont) {
      err << "riffgen: --speed records the riff anew and needs a SoundFont (install fluid-soundfont-gm)\n";
      return 1;
    }
    SlowedSegments slowed(options.speed, *soundFont, readSetGain(options.samples).value_or(kDefaultSetGain));
    written = exportWav(riff, set.header(), slowed, riffFile);
  }
  if (!written || (options.countIn && !writeWholeFile(clickFile, set.header() + countInBar(tempo)))) {
    err << "riffgen: cannot write the sound to " << cleanup.folder.string() << '\n';
    return 1;
  }

  engine::sdl::SdlAudio audio(2, nullConsole());
  if (!audio.ok()) {
    err << "riffgen: no sound device: " << audio.error() << '\n';
    return 1;
  }
  const engine::Audio::Sound sound = audio.load(riffFile);
  const engine::Audio::Sound click = options.countIn ? audio.load(clickFile) : 0;
  if (sound == 0 || (options.countIn && click == 0)) {
    err << "riffgen: the sound device cannot play " << riffFile.string() << '\n';
    return 1;
  }

  interrupted = false;
  struct sigaction action {
  }, previous{};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previous);
  struct RestoreSignal {
    struct sigaction previous;
    ~RestoreSignal() { ::sigaction(SIGINT, &previous, nullptr); }
  } restoreSignal{previous};

  const double barMs = options.countIn ? 4 * 60000.0 / tempo : 0;
  const bool forever = options.loops == 0;
  TabDisplay display(out, terminal, asciiTab(riff), asciiTabColumns(riff));
  using Clock = std::chrono::steady_clock;
  int play = 0;
  while (forever || play < options.loops) {
    // One play: the clicks (the first time), then the riff's two passes.
    const std::vector<LightStep> steps = lightSchedule(riff, tempo, 1, play == 0 ? barMs : 0);
    const Clock::time_point start = Clock::now();
    if (play == 0 && click != 0) {
      audio.play(click, 0, 0);
    } else {
      audio.play(sound, 1, 0);
    }
    bool riffStarted = !(play == 0 && click != 0);
    for (const LightStep& step : steps) {
      const Clock::time_point due = start + std::chrono::microseconds(static_cast<long long>(step.ms * 1000));
      while (Clock::now() < due) {
        if (interrupted) {
          audio.stopAll();
          return 130;
        }
        if (!riffStarted &&
            Clock::now() >= start + std::chrono::microseconds(static_cast<long long>(barMs * 1000))) {
          audio.play(sound, 1, 0);
          riffStarted = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (!riffStarted) {
        audio.play(sound, 1, 0);
        riffStarted = true;
      }
      display.show(step.event);
    }
    ++play;
  }
  return 0;
}

}  // namespace riff::cli
