// Every segment name the generator's riffs can produce, enumerated from the generator's own
// tables: what the sample set must hold.
#pragma once

#include <string>
#include <vector>

namespace riff {

// The names at one tempo (120 or 180), sorted, each once.
std::vector<std::string> segmentCatalog(int tempo);

// The names at both tempos.
std::vector<std::string> fullSegmentCatalog();

}  // namespace riff
