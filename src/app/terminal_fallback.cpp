#include "app/terminal_fallback.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "export/midi.h"
#include "generator/ascii_tab.h"
#include "generator/generator.h"
#include "instrument/instrument.h"
#include "render/sample_set.h"
#include "render/sample_set_builder.h"
#include "render/tuning_sets.h"
#include "render/wav.h"

namespace riff::app {

namespace {

// Flushes `out` and tells whether everything written to it went out; when not, says so on
// `err` with the reason, read from errno, which the caller cleared before writing.
bool wroteAll(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return true;
  const int reason = errno;
  err << "riffgen-app: cannot write to standard output";
  if (reason != 0) err << ": " << std::strerror(reason);
  err << '\n';
  return false;
}

}  // namespace

int composeInTerminal(std::uint64_t seed, const std::filesystem::path& samples,
                      const std::filesystem::path& folder, std::ostream& out, std::ostream& err,
                      const Tuning& tuning) {
  Random rng(seed);
  StreamConsole diagnostics(err, "riffgen-app: ");
  Generator generator(rng, diagnostics);
  const Riff& riff = generator.createNotes(Sliders{}, 1);  // the first Create of a launch
  errno = 0;
  for (const std::string& line : asciiTab(riff, tuning)) out << line << '\n';
  // Flushed and checked at once: a later line on `err` would flush `out` too and change errno.
  if (!wroteAll(out, err)) return 1;

  const std::filesystem::path midi = folder / "riff.mid";
  const std::filesystem::path wav = folder / "riff.wav";
  if (!writeMidi(riff, midi, tuning)) {
    err << "riffgen-app: cannot write " << midi.string() << '\n';
    return 1;
  }
  const std::optional<std::filesystem::path> soundFont = defaultSoundFont();
  if (!tuningSetReady(tuning, samples)) {
    if (!soundFont) {
      err << "riffgen-app: no SoundFont to record the " << tuning.name() << " sound with\n";
      return 1;
    }
    err << "riffgen-app: recording the " << tuning.name() << " sound (once)\n";
    std::size_t said = 0;  // tenths
    const BuildResult made =
        prepareTuningSet(tuning, samples, *soundFont, usableCpus(), [&](std::size_t done, std::size_t todo) {
          if (todo == 0 || done * 10 / todo <= said) return;
          said = done * 10 / todo;
          err << "riffgen-app: recording the " << tuning.name() << " sound: " << done << " of " << todo
              << '\n';
        });
    if (!made.error.empty()) {
      err << "riffgen-app: cannot record the " << tuning.name() << " sound: " << made.error << '\n';
      return 1;
    }
  }
  SampleSet set(tuningSetFolder(tuning, samples), tuningSegmentCache(tuning), soundFont, diagnostics, tuning);
  try {
    if (!exportWav(riff, set.header(), set, wav)) {
      err << "riffgen-app: cannot write " << wav.string() << '\n';
      return 1;
    }
  } catch (const InstrumentError& e) {  // the synthesiser failed on a segment the set lacks
    err << "riffgen-app: cannot record a segment the sample set lacks: " << e.what() << '\n';
    return 1;
  }
  errno = 0;
  out << "wrote " << midi.string() << " and " << wav.string() << '\n';
  return wroteAll(out, err) ? 0 : 1;
}

}  // namespace riff::app
