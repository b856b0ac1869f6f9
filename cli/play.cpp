#include "cli/play.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "engine/sdl/audio.h"
#include "instrument/instrument.h"
#include "render/practice_sounds.h"
#include "render/practice_take.h"
#include "render/sample_set.h"
#include "render/tempo.h"
#include "render/tuning_sets.h"
#include "render/wav.h"

namespace riff::cli {

namespace fs = std::filesystem;

int playingTempo(int tempo, int speed) {
  return std::max(1, static_cast<int>(std::lround(tempo * speed / 100.0)));
}

std::vector<std::int16_t> countInClicks(int tempo) { return clickBar(tempo); }

double countInMs(int tempo) { return gridMs(tempo, kBarLength); }

std::vector<LightStep> lightSchedule(const Riff& riff, int tempo, int loops, double leadMs) {
  const std::vector<LitStep> pass = passLight(riff, tempo);
  std::vector<LightStep> steps;
  for (int play = 0; play < std::max(1, loops); ++play) {
    for (int time = 0; time < 2; ++time) {
      const double at = leadMs + (2 * play + time) * pass.back().ms;
      for (std::size_t i = 0; i + 1 < pass.size(); ++i) steps.push_back({at + pass[i].ms, pass[i].event});
    }
  }
  steps.push_back({leadMs + 2 * std::max(1, loops) * pass.back().ms, -1});
  return steps;
}

TabText litTab(const TabText& tab, const std::vector<int>& columns, int event) {
  TabText lines = tab;
  if (event < 0 || static_cast<std::size_t>(event) >= columns.size()) return lines;
  const auto column = static_cast<std::size_t>(columns[static_cast<std::size_t>(event)]);
  for (std::string& line : lines) {
    if (column + 2 > line.size()) continue;
    line = line.substr(0, column) + "\x1b[7m" + line.substr(column, 2) + "\x1b[0m" + line.substr(column + 2);
  }
  return lines;
}

std::vector<TabRow> wrapTab(const TabText& tab, const std::vector<int>& columns, int width) {
  const int length = static_cast<int>(tab[0].size());
  if (width <= 0) width = std::max(length, 1);
  // Bar lines stand on every string line; the first string's line has nothing else like them.
  std::vector<int> bars;
  for (int i = 0; i < length; ++i)
    if (tab[0][static_cast<std::size_t>(i)] == '|') bars.push_back(i);
  std::vector<TabRow> rows;
  int from = 0;
  while (from < length) {
    if (length - from <= width) {
      rows.push_back({from, length});
      break;
    }
    int to = 0;
    for (const int bar : bars)
      if (bar > from && bar + 1 - from <= width) to = bar + 1;
    if (to > 0) {
      rows.push_back({from, to});
      from = to - 1;  // the bar line that closes this row opens the next
      continue;
    }
    for (const int column : columns)
      if (column >= from + 2 && column - from <= width) to = column;
    if (to == 0) to = from + width;
    rows.push_back({from, to});
    from = to;
  }
  return rows;
}

std::vector<std::string> tabScreen(const TabText& named, const std::vector<int>& namedColumns,
                                   TerminalSize size, int event) {
  // The names before the first bar line open every row; the rest is wrapped in what is left.
  const std::size_t prefix = named.empty() ? 0 : std::min(named[0].find('|'), named[0].size());
  TabText tab;
  for (const std::string& line : named) tab.push_back(line.substr(std::min(prefix, line.size())));
  std::vector<int> columns;
  for (const int column : namedColumns) columns.push_back(column - static_cast<int>(prefix));
  if (size.columns > 0) size.columns = std::max(1, size.columns - static_cast<int>(prefix));

  const std::vector<TabRow> rows = wrapTab(tab, columns, size.columns);
  const int count = static_cast<int>(rows.size());
  const int lit = event >= 0 && static_cast<std::size_t>(event) < columns.size()
                      ? columns[static_cast<std::size_t>(event)]
                      : -1;
  // Rows of the tab's lines and the blank between them, above the line the cursor rests on.
  const int height = static_cast<int>(tab.size());
  const int perPage = size.rows > 0 ? std::clamp(size.rows / (height + 1), 1, count) : count;
  int first = 0;
  for (int r = 0; r < count && lit >= 0; ++r) {
    if (rows[static_cast<std::size_t>(r)].from <= lit && lit < rows[static_cast<std::size_t>(r)].to) {
      first = r / perPage * perPage;
      break;
    }
  }
  std::vector<std::string> lines;
  for (int r = first; r < std::min(count, first + perPage); ++r) {
    const TabRow row = rows[static_cast<std::size_t>(r)];
    if (r > first) lines.emplace_back();
    TabText piece(tab.size());
    for (std::size_t l = 0; l < piece.size(); ++l)
      piece[l] =
          tab[l].substr(static_cast<std::size_t>(row.from), static_cast<std::size_t>(row.to - row.from));
    if (lit >= row.from && lit + 2 <= row.to) piece = litTab(piece, {lit - row.from}, 0);
    for (std::size_t l = 0; l < piece.size(); ++l) lines.push_back(named[l].substr(0, prefix) + piece[l]);
  }
  return lines;
}

namespace {

// Characters a line takes on the screen: its escape sequences take none.
int visibleWidth(const std::string& line) {
  int width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      i += 2;
      while (i < line.size() && (line[i] < '@' || line[i] > '~')) ++i;
      continue;
    }
    ++width;
  }
  return width;
}

// The tab on the terminal: drawn once, then redrawn in place over itself; restored however the
// play ends. Elsewhere (a file, a pipe) it is written once as it is.
class TabDisplay {
 public:
  TabDisplay(std::ostream& out, std::optional<TerminalSize> terminal, const Riff& riff, const Tuning& tuning)
      : out_(out),
        terminal_(terminal),
        tab_(asciiTab(riff, tuning)),
        columns_(asciiTabColumns(riff, tuning)) {
    if (!terminal_) {
      for (const std::string& line : tab_) out_ << line << '\n';
      out_ << std::flush;
      return;
    }
    out_ << kHideCursor;
    draw(-1, 0);
  }
  ~TabDisplay() {
    if (!terminal_) return;
    show(-1);
    out_ << kRestoreTerminal << std::flush;
  }
  TabDisplay(const TabDisplay&) = delete;
  TabDisplay& operator=(const TabDisplay&) = delete;

  void show(int event) {
    if (terminal_) draw(event, rowsAt(terminal_->columns));
  }

  // Lays the tab out again for the new size, over what was drawn for the old one.
  void resize(TerminalSize size) {
    if (!terminal_) return;
    const int up = rowsAt(size.columns);
    terminal_ = size;
    draw(lit_, up);
  }

 private:
  // The rows the lines drawn last take at a width: a terminal that narrows rewraps each line
  // longer than its new width (one that cuts them instead leaves a few rows above the tab
  // cleared too).
  int rowsAt(int columns) const {
    int rows = 0;
    for (const int width : widths_)
      rows += columns > 0 && width > columns ? (width + columns - 1) / columns : 1;
    return rows;
  }

  // Every line is cleared before it is written, so a line as wide as the terminal keeps its last
  // character; whatever the last drawing had below the new one is cleared after it.
  void draw(int event, int up) {
    if (up > 0) out_ << "\x1b[" << up << 'A';
    widths_.clear();
    for (const std::string& line : tabScreen(tab_, columns_, *terminal_, event)) {
      out_ << "\r\x1b[K" << line << '\n';
      widths_.push_back(visibleWidth(line));
    }
    out_ << "\r\x1b[J" << std::flush;
    lit_ = event;
  }

  std::ostream& out_;
  std::optional<TerminalSize> terminal_;
  TabText tab_;
  std::vector<int> columns_;
  std::vector<int> widths_;  // of the lines drawn last, on the screen
  int lit_ = -1;
};

// What the signal handlers leave for playback to read. Handlers are given no state of their
// own, so this is the one place they write to.
std::atomic<int> stopSignalSeen{0};
std::atomic<bool> resizeSeen{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void onStop(int signal) { stopSignalSeen = signal; }
void onResize(int) { resizeSeen = true; }

// The handlers for the run of play(): Ctrl+C, SIGTERM and SIGHUP stop it (a signal the caller
// ignores, as under nohup, stays ignored), SIGWINCH lays the tab out again. Installed before
// anything is written, so that the temporary folder is removed whichever signal comes when;
// SDL, started later, leaves handlers that are not the default in place.
class PlaySignals {
 public:
  PlaySignals() {
    stopSignalSeen = 0;
    resizeSeen = false;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], nullptr, &previous_[i]);
      if (kSignals[i] != SIGWINCH && previous_[i].sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = kSignals[i] == SIGWINCH ? onResize : onStop;
      action.sa_flags = SA_RESTART;
      sigemptyset(&action.sa_mask);
      ::sigaction(kSignals[i], &action, nullptr);
      installed_[i] = true;
    }
  }
  ~PlaySignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
  }
  PlaySignals(const PlaySignals&) = delete;
  PlaySignals& operator=(const PlaySignals&) = delete;

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
  std::array<struct sigaction, std::size(kSignals)> previous_{};
  std::array<bool, std::size(kSignals)> installed_{};
};

std::optional<TerminalSize> terminalSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return TerminalSize{};
  return TerminalSize{size.ws_col, size.ws_row};
}

// The real clock, sleeps, signals and terminal.
class SystemHost final : public PlayerHost {
 public:
  double nowMs() override {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void pause(double ms) override {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
  }
  int stopSignal() override { return stopSignalSeen; }
  std::optional<TerminalSize> resized() override {
    if (!resizeSeen.exchange(false)) return std::nullopt;
    return terminalSize();
  }
};

// ALSA's library writes its own lines to standard error when it finds no device, before SDL
// can report anything. SDL loads it at run time; loaded here first (and kept loaded), its error
// handler is set to one that writes nothing, and SDL's load gets the same library. The one line
// about the missing device is ours. Without the library there is nothing to quiet.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (alsa == nullptr) return;
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetErrorHandler = int (*)(ErrorHandler);
  if (void* set = ::dlsym(alsa, "snd_lib_error_set_handler"))
    reinterpret_cast<SetErrorHandler>(set)(quietAlsaError);
}

}  // namespace

PlayTake playTake(const std::vector<std::int16_t>& twoPasses, int tempo, bool countIn, int loops) {
  PlayTake take;
  if (countIn)
    for (const std::int16_t v : countInClicks(tempo)) take.samples.insert(take.samples.end(), {v, v});
  take.riffFrom = take.frames();
  const auto play = static_cast<std::int64_t>(twoPasses.size() / kChannels);
  if (loops > 0 && take.riffFrom + loops * play <= kLongestTake) take.held = loops;
  take.samples.reserve(take.samples.size() + static_cast<std::size_t>(take.held) * twoPasses.size());
  for (int i = 0; i < take.held; ++i)
    take.samples.insert(take.samples.end(), twoPasses.begin(), twoPasses.end());
  return take;
}

int runPlayback(const Riff& riff, const Playback& playback, engine::Audio& audio, PlayerHost& host,
                std::optional<TerminalSize> terminal, std::ostream& out) {
  const PlayTake& take = playback.take;
  const engine::Audio::Sound sound = audio.loadSamples(take.samples, kChannels);
  if (sound == 0) return 1;
  struct Release {
    engine::Audio& audio;
    engine::Audio::Sound sound;
    ~Release() { audio.release(sound); }
  } release{audio, sound};
  TabDisplay display(out, terminal, riff, playback.tuning);
  const std::int64_t length = take.frames();
  const std::int64_t play = (length - take.riffFrom) / std::max(1, take.held);
  const std::int64_t pass = std::max<std::int64_t>(1, play / 2);
  // Samples heard at the end of the last play; until stopped, never.
  const std::int64_t end =
      playback.loops > 0 ? take.riffFrom + playback.loops * play : std::numeric_limits<std::int64_t>::max();
  const bool once = playback.loops > 0 && take.held == playback.loops;
  const std::vector<LitStep> light = passLight(riff, playback.tempo);
  audio.playLoop(sound, once ? length : take.riffFrom);
  int lit = -1;
  while (true) {
    if (const int signal = host.stopSignal()) {
      audio.stopAll();
      return 128 + signal;
    }
    if (const std::optional<TerminalSize> size = host.resized()) display.resize(*size);
    const std::optional<std::int64_t> heard = audio.loopPosition();
    if (!heard || *heard >= end) break;
    // The event lit at this sample of its pass, and the sample where the light changes next.
    int event = -1;
    std::int64_t next = take.riffFrom;
    if (*heard >= take.riffFrom) {
      const std::int64_t riffHeard = *heard - take.riffFrom, at = riffHeard % pass;
      next = riffHeard - at + pass + take.riffFrom;
      for (const LitStep& step : light) {
        if (step.sample > at) {
          next = riffHeard - at + step.sample + take.riffFrom;
          break;
        }
        event = step.event;
      }
    }
    next = std::min(next, end);
    if (event != lit) {
      display.show(event);
      lit = event;
    }
    const double untilNext = static_cast<double>(next - *heard) * 1000 / kSampleRate;
    host.pause(std::clamp(untilNext, 1000.0 / kSampleRate, 2.0));
  }
  audio.stopLoop();
  display.show(-1);
  return 0;
}

int play(const Riff& riff, const PlayOptions& options, bool terminal, std::ostream& out, std::ostream& err) {
  // First, and so last to go: a signal at any point ends the run, the terminal restored.
  const PlaySignals signals;
  const int tempo = playingTempo(riff.tempo, options.speed);
  StreamConsole console(err, "riffgen: ");
  const std::optional<fs::path> soundFont = options.soundFont ? options.soundFont : defaultSoundFont();
  std::vector<std::int16_t> twoPasses;
  if (options.speed == 100) {
    // The set's recordings, as riffgen --wav writes them.
    SampleSet set(options.samples, tuningSegmentCache(options.tuning), soundFont, console, options.tuning);
    const std::string wav = renderWav(riff, set.header(), set, HeaderSizes::exact);
    twoPasses.resize((wav.size() - std::min(wav.size(), kHeaderSize)) / 2);
    std::memcpy(twoPasses.data(), wav.data() + kHeaderSize, twoPasses.size() * 2);
  } else {
    if (!soundFont) {
      err << "riffgen: --speed records the riff anew and needs a SoundFont (install fluid-soundfont-gm)\n";
      return 1;
    }
    // The riff recorded at the slower tempo (kept in the cache for the next run), twice.
    PracticeSounds sounds(options.samples, tuningSegmentCache(options.tuning), soundFont, console,
                          options.tuning);
    const GuitarPass pass = sounds.guitar(riff, tempo);
    twoPasses = pass.samples;
    twoPasses.insert(twoPasses.end(), pass.samples.begin(), pass.samples.end());
  }
  if (const int signal = stopSignalSeen) return 128 + signal;

  quietAlsa();
  engine::sdl::SdlAudio audio(2, nullConsole());
  if (!audio.ok()) {
    err << "riffgen: no sound device: " << audio.error() << '\n';
    return 1;
  }
  SystemHost host;
  // One sound: the count-in's clicks and the riff on one grid of samples.
  Playback playback{playTake(twoPasses, tempo, options.countIn, options.loops), tempo, options.loops,
                    options.tuning};
  twoPasses = {};
  const int status = runPlayback(riff, playback, audio, host, terminal ? terminalSize() : std::nullopt, out);
  if (status == 1) err << "riffgen: the sound device cannot play the riff\n";
  return status;
}

}  // namespace riff::cli
