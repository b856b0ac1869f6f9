#include "cli/riffgen.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <ostream>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "base/data_folder.h"
#include "base/files.h"
#include "cli/play.h"
#include "engine/background.h"
#include "generator/ascii_tab.h"
#include "generator/generator.h"
#include "generator/riff_code.h"
#include "instrument/instrument.h"
#include "output/midi.h"
#include "output/midi_full.h"
#include "output/musicxml.h"
#include "output/sample_set.h"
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
};

// Bad input: one line on standard error, exit status 2.
struct BadInput : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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

// Fails early, before anything is written, when an output file could not be written.
void checkWritable(const std::optional<std::filesystem::path>& path) {
  if (!path) return;
  const std::filesystem::path folder = path->parent_path().empty() ? "." : path->parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    throw BadInput("cannot write " + path->string() + ": no folder " + folder.string());
  if (std::filesystem::is_directory(*path, ec))
    throw BadInput("cannot write " + path->string() + ": it is a folder");
  if (::access(folder.c_str(), W_OK) != 0)
    throw BadInput("cannot write " + path->string() + ": the folder is not writable");
}

// Writes the MIDI file and the WAV rendering the options ask for.
void writeOutputs(const Options& o, const Riff& riff, std::ostream& err) {
  if (o.midi && !writeMidi(riff, *o.midi)) throw BadInput("cannot write " + o.midi->string());
  if (o.midiFull && !writeFullMidi(riff, *o.midiFull)) throw BadInput("cannot write " + o.midiFull->string());
  if (o.musicXml && !writeMusicXml(riff, *o.musicXml)) throw BadInput("cannot write " + o.musicXml->string());
  if (o.wav) {
    StreamConsole console(err, "riffgen: ");
    std::optional<std::filesystem::path> soundFont = o.soundFont ? o.soundFont : defaultSoundFont();
    SampleSet set(samplesFolder(o), defaultSegmentCache(), soundFont, console);
    if (!exportWav(riff, set.header(), set, *o.wav)) throw BadInput("cannot write " + o.wav->string());
  }
}

// The largest riff file read. A riff has at most 160 events of under 100 bytes each, even
// indented, and a line of riffgen --json adds under a kilobyte of style and parameters: real
// riff files take a few kilobytes. 1 MiB leaves room for any layout while the parse of a file
// that big still takes only tens of megabytes.
constexpr std::size_t kMaxRiffFileBytes = std::size_t{1} << 20;

// The text of a riff file: a regular file (never a device or a pipe, which could be endless)
// of at most kMaxRiffFileBytes. At most one byte more than that is read, even from a file that
// grows while it is read.
std::string readRiffText(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) throw BadInput("cannot read " + path.string() + ": " + ec.message());
  if (std::filesystem::is_directory(status)) throw BadInput(path.string() + ": a folder, not a riff file");
  if (!std::filesystem::is_regular_file(status))
    throw BadInput(path.string() + ": not a regular file, so not a riff file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BadInput("cannot read " + path.string() + ": " + std::strerror(errno));
  std::string text(kMaxRiffFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) throw BadInput("cannot read " + path.string());
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxRiffFileBytes)
    throw BadInput(path.string() +
                   ": more than 1 MiB, too large for a riff file (a riff takes a few kilobytes)");
  return text;
}

// Whether an argument is meant as a riff code rather than a file: "rg", a version number and
// "-", with no file of that name.
bool looksLikeCode(const std::string& text) {
  std::error_code ec;
  if (text.size() < 4 || text.compare(0, 2, "rg") != 0 || std::filesystem::exists(text, ec)) return false;
  std::size_t i = 2;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  return i > 2 && i < text.size() && text[i] == '-';
}

// The riff of a JSON file: a riff note list, or a line of riffgen --json (its "riff"); or of a
// riff code given in its place.
Riff readRiffFile(const std::filesystem::path& path) {
  if (looksLikeCode(path.string())) {
    RiffCodeResult code = readRiffCode(path.string());
    if (!code) throw BadInput(code.problem);
    return std::move(*code.riff);
  }
  const std::string text = readRiffText(path);
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) throw BadInput(path.string() + ": not JSON");
  try {
    return riffFromJson(j.is_object() && j.contains("riff") ? j["riff"] : j);
  } catch (const RiffFormatError& e) {
    throw BadInput(path.string() + ": not a riff note list: " + e.what());
  } catch (const nlohmann::json::exception& e) {
    throw BadInput(path.string() + ": not a riff note list: " + e.what());
  }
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

// Shares the riff as the app's Share does: its MIDI file and download page put into the
// configured bucket (or, with no storage configured, a folder of the user's documents) under a
// fresh number. Prints the page's address; errors go to `err`, one line each, and give
// kFailure.
int shareRiff(const Riff& riff, std::ostream& out, std::ostream& err) {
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
  struct AddressBrowser final : engine::Browser {
    std::optional<std::string> address;
    bool open(const std::string& a) override {
      address = a;
      return true;
    }
  } browser;
  // Half a configuration is a mistake to report here, not a reason to publish elsewhere.
  const share::SettingsLoad settings = share::loadStorageSettings(share::processEnvironment());
  if (settings.state == share::SettingsLoad::State::problem)
    throw BadInput("storage settings: " + settings.problem);
  bool failed = false;
  {
    engine::ThreadBackground background;
    const std::unique_ptr<share::ObjectStore> store = share::storeFromSettings(settings, background, console);
    share::createAndUploadMidi(riff, {*store, browser, console, folder, [&failed] { failed = true; }});
    // Every upload ends within its timeouts; then what they posted is delivered here.
    while (!background.waitUntilIdle(std::chrono::milliseconds(200))) background.deliver();
    while (background.deliver()) {
    }
  }
  if (failed || !browser.address) return kFailure;
  errno = 0;
  out << *browser.address << '\n' << std::flush;
  return wroteAll(out, err) ? 0 : kFailure;
}

// riffgen play: the riff through the sound device, the tab lit when standard output is a
// terminal.
int playRiffNow(const Options& o, const Riff& riff, std::ostream& out, std::ostream& err) {
  PlayOptions options;
  options.loops = o.loops;
  options.countIn = o.countIn;
  options.speed = o.speed;
  options.samples = samplesFolder(o);
  options.soundFont = o.soundFont;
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

nlohmann::ordered_json jsonLine(int counter, const Generator& g, const Riff& riff) {
  const StyleValues& v = g.style();
  nlohmann::ordered_json line;
  line["counter"] = counter;
  line["style"] = v.inOrder();
  line["label"] = std::string(name(g.lastLabel()));
  line["param"] = g.param();
  line["riff"] = toJson(riff);
  return line;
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

}  // namespace

namespace {

int runOrThrow(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Options o;
  CLI::App app{
      "Composes four-bar guitar riffs in E and prints them as text tablature.\n"
      "A slider given is switched on at that position; one left out is left to chance.",
      "riffgen"};
  for (std::size_t i = 0; i < kSliderCount; ++i) {
    app.add_option(optionName(kSliderNames[i]), o.sliders[i], std::string(kSliderHelp[i]))
        ->check(CLI::Range(0, 100))
        ->type_name("N");
  }
  app.add_option("--count", o.count, "Compose N riffs in a row (default 1)")
      ->check(CLI::Range(1, 100000000))
      ->type_name("N");
  app.add_option("--counter", o.counter,
                 "Create counter of the first riff (default 1, as after a fresh launch; the first "
                 "14 creates of a launch take a guided tour of styles)")
      ->check(CLI::Range(1, 1000000000))
      ->type_name("K");
  app.add_option("--seed", o.seed, "Seed for a reproducible run, 0 to 2^64 - 1 (default: from the clock)")
      ->check(kSeedRange)
      ->type_name("N");
  app.add_flag("--json", o.json, "One JSON object per riff per line: counter, style, label, param and riff");
  app.add_flag("--code", o.code,
               "Print each riff's code after its tab (a line to paste; riffgen takes it for a file)");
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
  app.add_option("--soundfont", o.soundFont,
                 "SoundFont for segments the sample set lacks (default: RIFFGEN_SOUNDFONT, else Debian's)")
      ->check(CLI::ExistingFile)
      ->type_name("FILE");
  CLI::App* render =
      app.add_subcommand("render", "Write the MIDI file and WAV of a riff read from a JSON file");
  render
      ->add_option("riff", o.riffFile,
                   "A riff note list as the app saves it, a line of riffgen --json, or a riff code (rg1-...)")
      ->required()
      ->type_name("RIFF.json|CODE");
  render->fallthrough();
  app.add_flag("--share", o.share,
               "Share the (last) riff: its MIDI file and download page go to the configured bucket (or a "
               "folder of your documents); prints the page's address");
  CLI::App* share = app.add_subcommand("share", "Share a riff read from a JSON file, as --share does");
  share
      ->add_option("riff", o.riffFile,
                   "A riff note list as the app saves it, a line of riffgen --json, or a riff code (rg1-...)")
      ->required()
      ->type_name("RIFF.json|CODE");
  share->fallthrough();
  CLI::App* play = app.add_subcommand(
      "play",
      "Play a riff (composed with the options given, or read from a file) while its tab lights up in time");
  play->add_option("riff", o.playRiff, "A riff file (a note list, or a line of riffgen --json)")
      ->type_name("RIFF.json");
  play->add_option("--loop", o.loops,
                   "Play it N times (each time twice through); 0 plays until Ctrl+C (default 1)")
      ->check(CLI::Range(0, 1000))
      ->type_name("N");
  play->add_flag("--count-in", o.countIn, "One bar of clicks before the riff");
  play->add_option("--speed", o.speed,
                   "Play at PERCENT of the riff's tempo, 50 to 100 (recorded anew below 100)")
      ->check(CLI::Range(50, 100))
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

  try {
    checkWritable(o.midi);
    checkWritable(o.wav);
    checkWritable(o.midiFull);
    checkWritable(o.musicXml);
    if (render->parsed()) {
      if (!o.midi && !o.wav && !o.midiFull && !o.musicXml)
        throw BadInput("render: say what to write with --midi, --midi-full, --musicxml and/or --wav FILE");
      writeOutputs(o, readRiffFile(o.riffFile), err);
      return 0;
    }
    if (play->parsed() && !o.playRiff.empty()) return playRiffNow(o, readRiffFile(o.playRiff), out, err);
    if (share->parsed()) {
      const Riff riff = readRiffFile(o.riffFile);
      writeOutputs(o, riff, err);
      return shareRiff(riff, out, err);
    }
  } catch (const BadInput& e) {
    err << "riffgen: " << e.what() << '\n';
    return kBadArgument;
  }

  Random rng(o.seed ? *o.seed : clockSeed());
  StreamConsole diagnostics(err, "riffgen: ");
  Generator generator(rng, diagnostics);
  const Sliders sliders = toSliders(o);
  for (int k = 0; k < o.count; ++k) {
    const int counter = o.counter + k;
    errno = 0;  // cleared before the generator, whose lines on `err` flush `out` when tied to it
    const Riff& riff = generator.createNotes(sliders, counter);
    if (o.json) {
      out << jsonLine(counter, generator, riff).dump() << '\n';
    } else {
      if (k > 0) out << '\n';
      out << "Riff " << counter << ": " << styleSummary(generator.style(), riff.tempo) << '\n';
      // play draws the tab itself, to light it.
      if (!play->parsed()) {
        for (const std::string& line : asciiTab(riff)) out << line << '\n';
      }
      if (o.code) out << riffCode(riff) << '\n';
    }
    if (!wroteAll(out, err)) return kFailure;  // a full disk or a closed pipe: stop composing
  }
  errno = 0;
  out.flush();  // before the files, whose lines on `err` would flush it and change errno
  if (!wroteAll(out, err)) return kFailure;
  try {
    writeOutputs(o, generator.noteData(), err);
    if (o.share) return shareRiff(generator.noteData(), out, err);
    if (play->parsed()) return playRiffNow(o, generator.noteData(), out, err);
  } catch (const BadInput& e) {
    err << "riffgen: " << e.what() << '\n';
    return kBadArgument;
  }
  return 0;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    return runOrThrow(args, out, err);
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
