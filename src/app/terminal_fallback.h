// What the app does where there is no display: composes one riff in the terminal, as the
// first Create would, and writes it as MIDI and WAV into the current folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>

#include "generator/tuning.h"

namespace riff::app {

// Prints the tab, writes "riff.mid" and "riff.wav" into `folder` and prints their names, all in
// `tuning` (the app's settings'): a tuning whose sound is not recorded yet is recorded first,
// its progress in a few lines on `err`. Returns 0, or 1 with a line on `err` when a file or `out`
// cannot be written, the tuning's sound cannot be recorded or the synthesiser fails on a segment
// the sample set lacks.
int composeInTerminal(std::uint64_t seed, const std::filesystem::path& samples,
                      const std::filesystem::path& folder, std::ostream& out, std::ostream& err,
                      const Tuning& tuning = eStandard());

}  // namespace riff::app
