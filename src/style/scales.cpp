/*
 * Finds a scale by exact key; the matching table index is its ScaleId.
 */
#include "style/scales.h"

namespace riff {

std::optional<ScaleId> scaleFromKey(std::string_view key) {
  for (int i = 0; i < kScaleCount; ++i) {
    if (scaleArc[i].key == key) return static_cast<ScaleId>(i);
  }
  return std::nullopt;
}

}  // namespace riff
