#include "cli/riffgen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <thread>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "base/data_folder.h"
#include "base/files.h"
#include "base/json_text.h"
#include "cli/json_line.h"
#include "cli/play.h"
#include "engine/background.h"
#include "export/midi.h"
#include "export/midi_full.h"
#include "export/musicxml.h"
#include "generator/ascii_tab.h"
#include "generator/generator.h"
#include "generator/riff_code.h"
#include "generator/tuning.h"
#include "instrument/instrument.h"
#include "render/sample_set.h"
#include "render/tuning_sets.h"
#include "share/midi_upload.h"

namespace riff::cli {

namespace {

struct Options {
  PerSlider<std::optional<int>> sliders;
  int count = 1;
  int counter = 1;
  std::optional<std::uint64_t> seed;
  bool json = false;
  std::optional<std::filesystem::path> midi, wav, midiFull, musicXml;
  std::optional<std::filesystem::path> samples, soundFont;
  std::filesystem::path riffFile;  // for render and share
  bool share = false;
  bool code = false;
  std::string playRiff;  // for play: a riff file, or empty to compose one
  int loops = 1;
  bool countIn = false;
  int speed = 100;
  std::optional<std::string> tuning;  // --tuning as given
};

// Bad input: one line on standard error, exit status 2.
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A file or standard output that cannot be written: one line with the system's reason, exit
// status 1.
struct IoFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The name that stands for standard output as a file option, and for standard input as a riff.
constexpr std::string_view kStandardStream = "-";

bool isStandardStream(const std::filesystem::path& path) { return path.native() == kStandardStream; }

// The options that write the riff to a file, by name.
struct FileOption {
  std::string_view name;
  const std::optional<std::filesystem::path>& path;
};
std::vector<FileOption> fileOptions(const Options& o) {
  return {{"--midi", o.midi}, {"--midi-full", o.midiFull}, {"--musicxml", o.musicXml}, {"--wav", o.wav}};
}

// The file option that goes to standard output ("-"), if one does.
std::optional<std::string_view> standardOutputFile(const Options& o) {
  for (const FileOption& f : fileOptions(o)) {
    if (f.path && isStandardStream(*f.path)) return f.name;
  }
  return std::nullopt;
}

// The installed sample set beside the program's prefix, else the build tree's, else the one of
// $XDG_DATA_DIRS; the build tree's when none is found, as before installing.
std::filesystem::path defaultSamplesFolder() {
  return findDataFolder(processDataSearch(RIFF_DEFAULT_SAMPLES), "audio", {"genericheader.wav"})
      .value_or(RIFF_DEFAULT_SAMPLES);
}

std::filesystem::path samplesFolder(const Options& o) {
  if (o.samples) return *o.samples;
  if (const char* env = std::getenv("RIFFGEN_SAMPLES"); env != nullptr && *env != '\0') return env;
  return defaultSamplesFolder();
}

// Checks the file options before anything is composed or written: an empty path and more than
// one file, or a file and anything else printed, on standard output are bad arguments
// (`prints` names what else would print there); a file that could not be written is a failure
// with the system's reason.
void checkOutputs(const Options& o, std::string_view prints) {
  int toStandardOutput = 0;
  for (const FileOption& f : fileOptions(o)) {
    if (!f.path) continue;
    if (f.path->empty()) throw BadInput(std::string(f.name) + ": an empty path names no file");
    if (isStandardStream(*f.path)) ++toStandardOutput;
  }
  if (toStandardOutput > 1)
    throw BadInput("only one of --midi, --midi-full, --musicxml and --wav may go to standard output (-)");
  if (const auto name = standardOutputFile(o); name && !prints.empty())
    throw BadInput(std::string(*name) + " - puts the file alone on standard output, so " +
                   std::string(prints) + " cannot print there");
  for (const FileOption& f : fileOptions(o)) {
    if (!f.path || isStandardStream(*f.path)) continue;
    if (const WriteResult can = wholeFileWritable(*f.path); !can)
      throw IoFailure("cannot write " + f.path->string() + ": " + can.reason());
  }
}

// Writes one file option's bytes: whole into the file, or to standard output for "-".
void writeOutput(const std::filesystem::path& path, std::string_view bytes, std::ostream& out) {
  if (isStandardStream(path)) {
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      const int reason = errno;
      throw IoFailure(std::string("cannot write to standard output") +
                      (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()));
    }
    return;
  }
  if (const WriteResult written = writeWholeFile(path, bytes); !written)
    throw IoFailure("cannot write " + path.string() + ": " + written.reason());
}

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::optional<std::filesystem::path> soundFontOf(const Options& o) {
  return o.soundFont ? o.soundFont : defaultSoundFont();
}

// Whether `err` is the terminal's standard error, where progress may redraw one line.
bool errOnTerminal(const std::ostream& err) { return &err == &std::cerr && ::isatty(STDERR_FILENO) != 0; }

// The progress of a tuning's recording on standard error: on a terminal one line that counts
// up in place ("riffgen: recording the drop-c sound: 412 of 1268"); elsewhere (a log, a pipe) a
// line at the start, at each quarter and at the end. The instrument points descriptors 1 and 2
// at /dev/null while its amplifier plugins start and end, on its own workers, so the process's
// standard error is written through a descriptor of its own, made before the recording starts.
class SetProgress {
 public:
  SetProgress(std::ostream& err, std::string name, bool terminal)
      : err_(err),
        fd_(&err == &std::cerr ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1),
        name_(std::move(name)),
        terminal_(terminal) {}
  ~SetProgress() {
    if (fd_ >= 0) ::close(fd_);
  }
  SetProgress(const SetProgress&) = delete;
  SetProgress& operator=(const SetProgress&) = delete;

  // After each recording; called from the recording's workers one at a time, not always in the
  // order of their counts: the highest count so far is shown.
  void update(std::size_t done, std::size_t todo) {
    const std::lock_guard lock(mutex_);
    if (shown_ && done <= done_) return;
    done_ = done;
    const std::size_t quarter = todo > 0 ? done * 4 / todo : 4;
    if (!terminal_ && shown_ && quarter <= quarter_) return;
    write(std::string(terminal_ ? "\r" : "") + "riffgen: recording the " + name_ +
          " sound: " + std::to_string(done) + " of " + std::to_string(todo) + (terminal_ ? "" : "\n"));
    shown_ = true;
    quarter_ = quarter;
  }

  // Ends the line counted on, on a terminal.
  void finish() {
    if (terminal_ && shown_) write("\n");
  }

 private:
  void write(const std::string& text) {
    if (fd_ < 0) {
      err_ << text << std::flush;
      return;
    }
    std::flush(err_);
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(fd_, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nowhere to show it: the recording goes on
      at += static_cast<std::size_t>(n);
    }
  }

  std::ostream& err_;
  int fd_;
  std::string name_;
  bool terminal_;
  std::mutex mutex_;
  bool shown_ = false;
  std::size_t done_ = 0;
  std::size_t quarter_ = 0;
};

// Makes sure the sample set of `tuning` is there to play from: E standard's is the program's
// own; another tuning's is recorded whole into the user's cache the first time, with its
// progress on `err`. A failure (no SoundFont, a recording that fails) is an IoFailure.
void readyTuningSet(const Options& o, const Tuning& tuning, std::ostream& err) {
  const std::filesystem::path eSet = samplesFolder(o);
  const std::optional<std::filesystem::path> soundFont = soundFontOf(o);
  if (tuningSetReady(tuning, eSet, soundFont)) return;
  if (!soundFont)
    throw IoFailure("recording the " + tuning.name() +
                    " sound needs a SoundFont (install fluid-soundfont-gm, or give --soundfont)");
  err << "riffgen: the " << tuning.name() << " sound is recorded once, into "
      << tuningSetFolder(tuning, eSet).string() << '\n';
  SetProgress progress(err, tuning.name(), errOnTerminal(err));
  const BuildResult built =
      prepareTuningSet(tuning, eSet, *soundFont, std::max(1u, std::thread::hardware_concurrency()),
                       [&progress](std::size_t done, std::size_t todo) { progress.update(done, todo); });
  progress.finish();
  if (!built.error.empty()) throw IoFailure("cannot record the " + tuning.name() + " sound: " + built.error);
}

// Writes the MIDI files, the score and the WAV rendering the options ask for, of the riff played
// in `tuning`.
void writeOutputs(const Options& o, const Riff& riff, const Tuning& tuning, std::ostream& out,
                  std::ostream& err) {
  if (o.midi) writeOutput(*o.midi, asText(midiBytes(riff, tuning)), out);
  if (o.midiFull) writeOutput(*o.midiFull, asText(fullMidiBytes(riff, tuning)), out);
  if (o.musicXml) writeOutput(*o.musicXml, musicXml(riff, tuning), out);
  if (o.wav) {
    readyTuningSet(o, tuning, err);
    StreamConsole console(err, "riffgen: ");
    SampleSet set(tuningSetFolder(tuning, samplesFolder(o)), tuningSegmentCache(tuning), soundFontOf(o),
                  console, tuning);
    writeOutput(*o.wav, renderWav(riff, set.header(), set, HeaderSizes::exact), out);
  }
}

// The largest riff file read. A riff has at most 160 events of under 100 bytes each, even
// indented, and a line of riffgen --json adds under a kilobyte of style and parameters: real
// riff files take a few kilobytes. 1 MiB leaves room for any layout while the parse of a file
// that big still takes only tens of megabytes.
constexpr std::size_t kMaxRiffFileBytes = std::size_t{1} << 20;

// The deepest nesting a riff file may hold: a riff note list is a list of objects (2 levels),
// a line of riffgen --json holds its parameter record's lists of objects of lists (5 levels).
// 8 leaves room for such a line wrapped once or twice more by a script, and refuses a file
// nested thousands deep before any parse.
constexpr std::size_t kMaxRiffFileDepth = 8;

// At most kMaxRiffFileBytes and one byte more from `in`; `name` for the messages.
std::string readBounded(std::istream& in, const std::string& name) {
  std::string text(kMaxRiffFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw BadInput("cannot read " + name);
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxRiffFileBytes)
    throw BadInput(name + ": more than 1 MiB, too large for a riff file (a riff takes a few kilobytes)");
  return text;
}

// The text of a riff file: standard input for "-", else a regular file (never a device or a
// pipe, which could be endless) of at most kMaxRiffFileBytes. At most one byte more than that is
// read, even from a file that grows while it is read.
std::string readRiffText(const std::filesystem::path& path, std::istream& standardInput) {
  if (isStandardStream(path)) return readBounded(standardInput, "standard input");
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) throw BadInput("cannot read " + path.string() + ": " + ec.message());
  if (std::filesystem::is_directory(status)) throw BadInput(path.string() + ": a folder, not a riff file");
  if (!std::filesystem::is_regular_file(status))
    throw BadInput(path.string() + ": not a regular file, so not a riff file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BadInput("cannot read " + path.string() + ": " + std::strerror(errno));
  return readBounded(in, path.string());
}

// Whether an argument is meant as a riff code rather than a file: a code as findRiffCode finds
// it in a text (with a chat's quotes, spaces or an address around it), and no file of that name.
bool looksLikeCode(const std::string& text) {
  std::error_code ec;
  return !std::filesystem::exists(text, ec) && findRiffCode(text).has_value();
}

// A riff read from a file or a code, and the tuning it says it is played in (E standard when it
// says none).
struct ReadRiff {
  Riff riff;
  Tuning tuning;
};

// The riff of a JSON file: a riff note list, or a line of riffgen --json (its "riff", and its
// "tuning" when it has one, unless `tuningGiven`: then the caller's tuning stands and the file's
// is not read); or of a riff code given in its place, with the code's tuning.
ReadRiff readRiffFile(const std::filesystem::path& path, std::istream& standardInput, bool tuningGiven) {
  if (looksLikeCode(path.string())) {
    RiffCodeResult code = readRiffCode(path.string());
    if (!code) throw BadInput(code.problem);
    return {std::move(*code.riff), std::move(code.tuning)};
  }
  const std::string name = isStandardStream(path) ? "standard input" : path.string();
  const BoundedJson parsed = parseBoundedJson(readRiffText(path, standardInput), kMaxRiffFileDepth);
  if (!parsed) throw BadInput(name + ": " + parsed.problem);
  const nlohmann::json& j = parsed.value;
  Tuning tuning;
  if (!tuningGiven && j.is_object() && j.contains("tuning")) {
    const nlohmann::json& t = j["tuning"];
    if (!t.is_string())
      throw BadInput(name + ": \"tuning\" is " + quoteJsonValue(t, 60) + ", not a tuning's name");
    TuningResult read = parseTuning(t.get<std::string>());
    if (!read) throw BadInput(name + ": \"tuning\": " + read.problem);
    tuning = std::move(*read.tuning);
  }
  try {
    return {riffFromJson(j.is_object() && j.contains("riff") ? j["riff"] : j), std::move(tuning)};
  } catch (const RiffFormatError& e) {
    throw BadInput(name + ": not a riff note list: " + e.what());
  } catch (const nlohmann::json::exception& e) {
    throw BadInput(name + ": not a riff note list: " + e.what());
  }
}

// A whole number from lo to hi, in digits: "50.0", "abc" and "101" are refused alike, with the
// bounds.
CLI::Validator wholeNumberFrom(long long lo, long long hi) {
  const std::string bounds = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
  return CLI::Validator(
      [lo, hi, bounds](std::string& text) -> std::string {
        long long value = 0;
        const char* end = text.data() + text.size();
        const auto [stop, problem] = std::from_chars(text.data(), end, value);
        if (text.empty() || stop != end || problem != std::errc() || value < lo || value > hi)
          return text + " is not " + bounds;
        return {};
      },
      "", bounds);
}

const CLI::Validator kSeedRange([](std::string& text) { return seedProblem(text); }, "",
                                "seed from 0 to 2^64 - 1");

// Whether everything written to the standard output went out; when not, says so on `err` with
// the reason, read from errno, which the caller cleared before writing.
bool wroteAll(std::ostream& out, std::ostream& err) {
  if (out) return true;
  const int reason = errno;
  err << "riffgen: cannot write to standard output";
  if (reason != 0) err << ": " << std::strerror(reason);
  err << '\n';
  return false;
}

// Shares the riff, played in `tuning`, as the app's Share does: its MIDI file and download page put into the
// configured bucket (or, with no storage configured, a folder of the user's documents) under a
// fresh number. Prints the page's address; errors go to `err`, one line each, and give
// kFailure.
int shareRiff(const Riff& riff, const Tuning& tuning, std::ostream& out, std::ostream& err) {
  StreamConsole console(err, "riffgen: ");
  // Where final.mid and download.html are written: a folder of this run's own.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "riffgen-share-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw BadInput("cannot make a folder in " + base.string());
  const std::filesystem::path folder = pattern;
  struct Cleanup {
    std::filesystem::path folder;
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  } cleanup{folder};

  // The page is "opened" by printing its address.
  std::optional<std::string> address;
  const auto openAddress = [&address](const std::string& a) {
    address = a;
    return true;
  };
  // Half a configuration is a mistake to report here, not a reason to publish elsewhere.
  const share::SettingsLoad settings = share::loadStorageSettings(share::processEnvironment());
  if (settings.state == share::SettingsLoad::State::problem)
    throw BadInput("storage settings: " + settings.problem);
  bool failed = false;
  {
    engine::ThreadBackground background;
    const std::unique_ptr<share::ObjectStore> store = share::storeFromSettings(settings, background, console);
    share::createAndUploadMidi(riff, {*store, openAddress, console, folder, [&failed] { failed = true; }},
                               tuning);
    // Every upload ends within its timeouts; then what they posted is delivered here.
    while (!background.waitUntilIdle(std::chrono::milliseconds(200))) background.deliver();
    while (background.deliver()) {
    }
  }
  if (failed || !address) return kFailure;
  errno = 0;
  out << *address << '\n' << std::flush;
  return wroteAll(out, err) ? 0 : kFailure;
}

// riffgen play: the riff played in `tuning` through the sound device, the tab lit when standard
// output is a terminal.
int playRiffNow(const Options& o, const Riff& riff, const Tuning& tuning, std::ostream& out,
                std::ostream& err) {
  readyTuningSet(o, tuning, err);
  PlayOptions options;
  options.loops = o.loops;
  options.countIn = o.countIn;
  options.speed = o.speed;
  options.samples = tuningSetFolder(tuning, samplesFolder(o));
  options.soundFont = o.soundFont;
  options.tuning = tuning;
  errno = 0;
  out << std::flush;
  const int status = play(riff, options, &out == &std::cout && ::isatty(STDOUT_FILENO) != 0, out, err);
  return status == 0 && !wroteAll(out, err) ? kFailure : status;
}

constexpr PerSlider<std::string_view> kSliderHelp = {
    "Difficulty 0-100: tempo, fills, sextuplets, tremolo, bends and hammer-ons",
    "Character 0-100: scales, melodic shape, fill scales, bend chance",
    "Rhythm 0-100: chug rhythms and syncopation",
    "Repetition 0-100: how much the riff copies its own bars and half-bars",
    "Texture 0-100: power chords and the moving bass line",
};

Sliders toSliders(const Options& o) {
  Sliders s;
  for (std::size_t i = 0; i < kSliderCount; ++i) {
    if (o.sliders[i]) s[i] = Slider{true, *o.sliders[i]};
  }
  return s;
}

// "--difficulty" for "Difficulty".
std::string optionName(std::string_view sliderName) {
  std::string name = "--";
  for (char c : sliderName) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// What a title line adds for a tuning: nothing for E standard (its lines are as they always
// were), else its name and, for a named tuning, its notes: "  tuning: drop-c (C G C F A D)".
std::string tuningSummary(const Tuning& tuning) {
  if (tuning.isEStandard()) return {};
  std::string notes;
  for (const int key : tuning.keysLowToHigh()) notes += (notes.empty() ? "" : " ") + noteName(key);
  if (notes == tuning.name()) return "  tuning: " + notes;
  return "  tuning: " + tuning.name() + " (" + notes + ")";
}

std::string styleSummary(const StyleValues& v, int tempo) {
  std::string text = std::to_string(tempo) + " bpm  (";
  const PerSlider<int> values = v.inOrder();
  for (std::size_t i = 0; i < kSliderCount; ++i) {
    if (i > 0) text += ", ";
    text += std::string(kSliderNames[i]) + " " + std::to_string(values[i]);
  }
  return text + ")";
}

// The named tunings, one a line: the name, then its notes from the lowest string.
std::string tuningList() {
  std::size_t width = 0;
  for (const Tuning& t : namedTunings()) width = std::max(width, t.name().size());
  std::string text;
  for (const Tuning& t : namedTunings()) {
    std::string line = t.name();
    line.resize(width + 2, ' ');
    for (std::size_t k = 0; k < t.keysLowToHigh().size(); ++k)
      line += (k > 0 ? " " : "") + noteName(t.keysLowToHigh()[k], t.name() == "eb-standard");
    text += line + '\n';
  }
  return text;
}

}  // namespace

namespace {

// riffgen's work; bad input and outputs that cannot be written leave it as BadInput and IoFailure,
// which run() reports.
int runOrThrow(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  Options o;
  CLI::App app{
      "Composes four-bar guitar riffs in E and prints them as text tablature.\n"
      "A slider given is switched on at that position; one left out is left to chance.\n"
      "A file option given as - writes to standard output, which then carries that file alone;\n"
      "a riff given as - is read from standard input.",
      "riffgen"};
  for (std::size_t i = 0; i < kSliderCount; ++i) {
    app.add_option(optionName(kSliderNames[i]), o.sliders[i], std::string(kSliderHelp[i]))
        ->check(wholeNumberFrom(0, 100))
        ->type_name("N");
  }
  app.add_option("--count", o.count, "Compose N riffs in a row (default 1)")
      ->check(wholeNumberFrom(1, 100000000))
      ->type_name("N");
  app.add_option("--counter", o.counter,
                 "Create counter of the first riff (default 1, as after a fresh launch; the first "
                 "14 creates of a launch take a guided tour of styles)")
      ->check(wholeNumberFrom(1, 1000000000))
      ->type_name("K");
  app.add_option("--seed", o.seed, "Seed for a reproducible run, 0 to 2^64 - 1 (default: from the clock)")
      ->check(kSeedRange)
      ->type_name("N");
  app.add_flag(
      "--json", o.json,
      "One JSON object per riff per line: counter, style, label, param and riff (and code with --code)");
  app.add_flag("--code", o.code,
               "Print each riff's code after its tab, or in its JSON line (a line to paste; riffgen takes it "
               "for a file)");
  app.add_option("--midi", o.midi, "Also write the (last) riff as a Standard MIDI File")->type_name("FILE");
  app.add_option(
         "--midi-full", o.midiFull,
         "Also write the (last) riff as a Standard MIDI File for a DAW: format 1, power chords, bends "
         "as pitch bend, harmonics at pitch, chugs on a palm-mute track")
      ->type_name("FILE");
  app.add_option("--musicxml", o.musicXml,
                 "Also write the (last) riff as a MusicXML score with a TAB staff, for notation programs")
      ->type_name("FILE");
  app.add_option("--wav", o.wav, "Also write the (last) riff as a WAV file, heard twice, from the sample set")
      ->type_name("FILE");
  app.add_option("--samples", o.samples,
                 "Sample set folder (default: RIFFGEN_SAMPLES, else " + defaultSamplesFolder().string() + ")")
      ->check(CLI::ExistingDirectory)
      ->type_name("DIR");
  app.add_option("--tuning", o.tuning,
                 "Play the riff on this guitar: a tuning's name (riffgen --tuning list prints them: "
                 "d-standard, drop-c, 7-string, ...) or its open strings from the lowest, as \"C G C F A D\" "
                 "(default: e-standard; for a riff read back, the tuning it carries)")
      ->type_name("NAME|NOTES");
  app.add_option("--soundfont", o.soundFont,
                 "SoundFont for segments the sample set lacks (default: RIFFGEN_SOUNDFONT, else Debian's)")
      ->check(CLI::ExistingFile)
      ->type_name("FILE");
  // The riff that render and share read, and the options of riffgen itself they take too.
  const auto readsARiff = [&o](CLI::App* command) {
    command
        ->add_option(
            "riff", o.riffFile,
            "A riff note list as the app saves it, a line of riffgen --json, a riff code (rg1-...), or - "
            "for standard input")
        ->required()
        ->type_name("RIFF.json|CODE");
    command->fallthrough();
    return command;
  };
  CLI::App* render =
      readsARiff(app.add_subcommand("render",
                                    "Write the MIDI files, score and WAV of a riff read from a JSON file or "
                                    "given as a code; with none of them asked for, print its tab"));
  app.add_flag("--share", o.share,
               "Share the (last) riff: its MIDI file and download page go to the configured bucket (or a "
               "folder of your documents); prints the page's address");
  CLI::App* share =
      readsARiff(app.add_subcommand("share", "Share a riff read from a JSON file, as --share does"));
  CLI::App* play = app.add_subcommand(
      "play",
      "Play a riff (composed with the options given, or read from a file) while its tab lights up in time");
  play->add_option("riff", o.playRiff, "A riff file (a note list, or a line of riffgen --json)")
      ->type_name("RIFF.json");
  play->add_option("--loop", o.loops,
                   "Play it N times (each time twice through); 0 plays until Ctrl+C (default 1)")
      ->check(wholeNumberFrom(0, 1000))
      ->type_name("N");
  play->add_flag("--count-in", o.countIn, "One bar of clicks before the riff");
  play->add_option("--speed", o.speed,
                   "Play at PERCENT of the riff's tempo, 50 to 100 (recorded anew below 100)")
      ->check(wholeNumberFrom(50, 100))
      ->type_name("PERCENT");
  play->fallthrough();

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    errno = 0;
    out << app.help() << std::flush;
    return wroteAll(out, err) ? 0 : kFailure;
  } catch (const CLI::ParseError& e) {
    std::string message = e.what();
    std::replace(message.begin(), message.end(), '\n', ' ');
    err << "riffgen: " << message << " (see riffgen --help)\n";
    return kBadArgument;
  }

  if (o.tuning && *o.tuning == "list") {
    errno = 0;
    out << tuningList() << std::flush;
    return wroteAll(out, err) ? 0 : kFailure;
  }
  // The tuning asked for, checked before anything is read or composed.
  std::optional<Tuning> asked;
  if (o.tuning) {
    TuningResult read = parseTuning(*o.tuning);
    if (!read) throw BadInput(read.problem);
    asked = std::move(read.tuning);
  }
  // A riff read back is played in the tuning it carries, unless --tuning says otherwise.
  const auto readRiff = [&](const std::filesystem::path& path) {
    ReadRiff read = readRiffFile(path, in, asked.has_value());
    if (asked) read.tuning = *asked;
    return read;
  };
  const Tuning tuning = asked.value_or(eStandard());

  // What else would print on standard output, which a file option's "-" takes alone.
  const std::string_view prints = o.json                       ? "--json"
                                  : o.code                     ? "--code"
                                  : o.share || share->parsed() ? "share"
                                  : play->parsed()             ? "play"
                                                               : "";
  checkOutputs(o, prints);
  if (render->parsed()) {
    const ReadRiff read = readRiff(o.riffFile);
    const Riff& riff = read.riff;
    const std::vector<FileOption> outputs = fileOptions(o);
    const bool files =
        std::any_of(outputs.begin(), outputs.end(), [](const FileOption& f) { return f.path.has_value(); });
    // With no file to write, render shows the riff: its tab (and its code with --code).
    errno = 0;
    if (!files) {
      out << "Riff: " << riff.tempo << " bpm" << tuningSummary(read.tuning) << '\n';
      for (const std::string& line : asciiTab(riff, read.tuning)) out << line << '\n';
    }
    if (o.code) out << riffCode(riff, read.tuning) << '\n';
    out.flush();
    if (!wroteAll(out, err)) return kFailure;
    writeOutputs(o, riff, read.tuning, out, err);
    return 0;
  }
  if (play->parsed() && !o.playRiff.empty()) {
    const ReadRiff read = readRiff(o.playRiff);
    return playRiffNow(o, read.riff, read.tuning, out, err);
  }
  if (share->parsed()) {
    const ReadRiff read = readRiff(o.riffFile);
    writeOutputs(o, read.riff, read.tuning, out, err);
    return shareRiff(read.riff, read.tuning, out, err);
  }

  Random rng(o.seed ? *o.seed : clockSeed());
  StreamConsole diagnostics(err, "riffgen: ");
  Generator generator(rng, diagnostics);
  const Sliders sliders = toSliders(o);
  // A file on standard output takes it alone: no tab then.
  const bool printTab = !standardOutputFile(o);
  std::string line;
  for (int k = 0; k < o.count; ++k) {
    const int counter = o.counter + k;
    errno = 0;  // cleared before the generator, whose lines on `err` flush `out` when tied to it
    const Riff& riff = generator.createNotes(sliders, counter);
    if (o.json) {
      line.clear();
      const std::string code = o.code ? riffCode(riff, tuning) : std::string();
      appendJsonLine(line, {counter, generator.style().inOrder(), name(generator.lastLabel()),
                            generator.param(), riff, code, tuning.name()});
      line += '\n';
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
    } else if (printTab) {
      if (k > 0) out << '\n';
      out << "Riff " << counter << ": " << styleSummary(generator.style(), riff.tempo)
          << tuningSummary(tuning) << '\n';
      // play draws the tab itself, to light it.
      if (!play->parsed()) {
        for (const std::string& tabLine : asciiTab(riff, tuning)) out << tabLine << '\n';
      }
      if (o.code) out << riffCode(riff, tuning) << '\n';
    }
    if (!wroteAll(out, err)) return kFailure;  // a full disk or a closed pipe: stop composing
  }
  errno = 0;
  out.flush();  // before the files, whose lines on `err` would flush it and change errno
  if (!wroteAll(out, err)) return kFailure;
  writeOutputs(o, generator.noteData(), tuning, out, err);
  if (o.share) return shareRiff(generator.noteData(), tuning, out, err);
  if (play->parsed()) return playRiffNow(o, generator.noteData(), tuning, out, err);
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  return run(args, std::cin, out, err);
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  try {
    return runOrThrow(args, in, out, err);
  } catch (const BadInput& e) {
    err << "riffgen: " << e.what() << '\n';
    return kBadArgument;
  } catch (const IoFailure& e) {
    err << "riffgen: " << e.what() << '\n';
    return kFailure;
  } catch (const InstrumentError& e) {
    err << "riffgen: cannot record a segment the sample set lacks: " << e.what() << '\n';
  } catch (const std::bad_alloc&) {
    err << "riffgen: out of memory\n";
  } catch (const std::exception& e) {
    err << "riffgen: " << e.what() << '\n';
  }
  return kFailure;
}

}  // namespace riff::cli
