#include "app/terminal_fallback.h"

#include <ostream>

#include "generator/ascii_tab.h"
#include "generator/generator.h"
#include "instrument/instrument.h"
#include "output/midi.h"
#include "output/sample_set.h"
#include "output/wav.h"

namespace riff::app {

int composeInTerminal(std::uint64_t seed, const std::filesystem::path& samples,
                      const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
  Random rng(seed);
  StreamConsole diagnostics(err, "riffgen-app: ");
  Generator generator(rng, diagnostics);
  const Riff& riff = generator.createNotes(Sliders{}, 1);  // the first Create of a launch
  for (const std::string& line : asciiTab(riff)) out << line << '\n';

  const std::filesystem::path midi = folder / "riff.mid";
  const std::filesystem::path wav = folder / "riff.wav";
  if (!writeMidi(riff, midi)) {
    err << "riffgen-app: cannot write " << midi.string() << '\n';
    return 1;
  }
  SampleSet set(samples, defaultSegmentCache(), defaultSoundFont(), diagnostics);
  if (!createWav(riff, set.header(), set, wav)) {
    err << "riffgen-app: cannot write " << wav.string() << '\n';
    return 1;
  }
  out << "wrote " << midi.string() << " and " << wav.string() << '\n';
  return 0;
}

}  // namespace riff::app
