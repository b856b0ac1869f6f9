#include "app/terminal_fallback.h"

#include <ostream>

#include "generator/generator.h"
#include "instrument/instrument.h"
#include "output/midi.h"
#include "output/sample_set.h"
#include "output/wav.h"

namespace riff::app {

namespace {

class StreamConsole final : public Console {
 public:
  explicit StreamConsole(std::ostream& out) : out_(out) {}
  void line(std::string_view text) override { out_ << text << '\n'; }

 private:
  std::ostream& out_;
};

}  // namespace

int composeInTerminal(std::uint64_t seed, const std::filesystem::path& samples,
                      const std::filesystem::path& folder, std::ostream& out, std::ostream& err) {
  Random rng(seed);
  StreamConsole tab(out);
  Generator generator(rng, &tab);
  const Riff& riff = generator.createNotes(Sliders{}, 1);  // the first Create of a launch

  const std::filesystem::path midi = folder / "riff.mid";
  const std::filesystem::path wav = folder / "riff.wav";
  if (!writeMidi(riff, midi)) {
    err << "riffgen-app: cannot write " << midi.string() << '\n';
    return 1;
  }
  StreamConsole diagnostics(err);
  SampleSet set(samples, defaultSegmentCache(), defaultSoundFont(), &diagnostics);
  if (!createWav(riff, set.header(), set, wav)) {
    err << "riffgen-app: cannot write " << wav.string() << '\n';
    return 1;
  }
  out << "wrote " << midi.string() << " and " << wav.string() << '\n';
  return 0;
}

}  // namespace riff::app
