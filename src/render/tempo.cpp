#include "render/tempo.h"

#include <string>

namespace riff {

std::optional<SegmentRecipe> parseTempoSegmentName(std::string_view name) {
  const std::size_t cut = name.find('_');
  if (cut == std::string_view::npos || cut == 0 || cut > 3 || name[0] == '0') return std::nullopt;
  int tempo = 0;
  for (std::size_t i = 0; i < cut; ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
    tempo = tempo * 10 + (name[i] - '0');
  }
  if (!isPracticeTempo(tempo)) return std::nullopt;
  // The body's rules are the set's: read with the set's tempo, then given this one.
  std::optional<SegmentRecipe> recipe = parseSegmentName(std::string("120") + std::string(name.substr(cut)));
  if (recipe) recipe->tempo = tempo;
  return recipe;
}

}  // namespace riff
