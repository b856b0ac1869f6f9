#include "app/terminal_fallback.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "export/midi.h"
#include "generator/ascii_tab.h"
#include "generator/generator.h"
#include "instrument/instrument.h"
#include "render/sample_set.h"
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
                      const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
  Random rng(seed);
  StreamConsole diagnostics(err, "riffgen-app: ");
  Generator generator(rng, diagnostics);
  const Riff& riff = generator.createNotes(Sliders{}, 1);  // the first Create of a launch
  errno = 0;
  for (const std::string& line : asciiTab(riff)) out << line << '\n';
  // Flushed and checked at once: a later line on `err` would flush `out` too and change errno.
  if (!wroteAll(out, err)) return 1;

  const std::filesystem::path midi = folder / "riff.mid";
  const std::filesystem::path wav = folder / "riff.wav";
  if (!writeMidi(riff, midi)) {
    err << "riffgen-app: cannot write " << midi.string() << '\n';
    return 1;
  }
  SampleSet set(samples, defaultSegmentCache(), defaultSoundFont(), diagnostics);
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
