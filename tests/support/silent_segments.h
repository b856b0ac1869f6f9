// A segment source for tests: silence of the right length for every segment name.
#pragma once

#include <cstddef>
#include <string>

#include "instrument/segment.h"
#include "render/wav.h"

namespace riff::test {

// Segment recordings of silence, exactly as long as their names say; counts what it was asked.
class SilentSegments final : public SegmentSource {
 public:
  std::string segment(const std::string& name, int) override {
    ++calls;
    const auto spec = parseSegmentName(name);
    return std::string(spec ? segmentFileBytes(*spec) : 0, '\0');
  }
  int calls = 0;
};

}  // namespace riff::test
