// What the app does where there is no display: composes one riff in the terminal, as the
// first Create would, and writes it as MIDI and WAV into the current folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace riff::app {

// Prints the tab, writes "riff.mid" and "riff.wav" into `folder` and prints their names.
// Returns 0, or 1 with a line on `err` when a file or `out` cannot be written or the synthesiser
// fails on a segment the sample set lacks.
int composeInTerminal(std::uint64_t seed, const std::filesystem::path& samples,
                      const std::filesystem::path& folder, std::ostream& out, std::ostream& err);

}  // namespace riff::app
