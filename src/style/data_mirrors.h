// The sixteen manual mirror maps: which half-bars of a riff become copies of earlier ones, and
// the enders (beats forced to two note eighths) that go with each map.
#pragma once

#include <array>
#include <cstdint>

namespace riff {

inline constexpr int kHalfBars = 8;

// Entry 0 keeps a half-bar; entry k replaces it by a copy of half-bar k.
struct ManualMirrorMap {
  std::array<std::int8_t, kHalfBars> halfBars{};
  bool ender2 = false;
  int e2Len = 0;
  bool ender4 = false;
  int e4Len = 0;
};

namespace detail {
constexpr ManualMirrorMap mirrorMap(std::array<std::int8_t, kHalfBars> halfBars, int e2Len, int e4Len) {
  return {halfBars, e2Len > 0, e2Len, e4Len > 0, e4Len};
}
}  // namespace detail

// Map k is manMiMaps[k - 1].
inline constexpr std::array<ManualMirrorMap, 16> manMiMaps = {
    detail::mirrorMap({0, 1, 1, 0, 1, 1, 1, 4}, 0, 0), detail::mirrorMap({0, 1, 1, 0, 1, 1, 0, 4}, 0, 0),
    detail::mirrorMap({0, 0, 1, 2, 1, 2, 0, 0}, 0, 4), detail::mirrorMap({0, 0, 1, 2, 1, 2, 0, 0}, 0, 0),
    detail::mirrorMap({0, 0, 1, 0, 1, 2, 0, 0}, 2, 4), detail::mirrorMap({0, 0, 1, 0, 1, 0, 1, 0}, 0, 2),
    detail::mirrorMap({0, 0, 0, 0, 1, 2, 0, 0}, 2, 4), detail::mirrorMap({0, 0, 0, 0, 1, 2, 0, 0}, 4, 4),
    detail::mirrorMap({0, 0, 0, 0, 1, 2, 3, 0}, 0, 2), detail::mirrorMap({1, 0, 0, 0, 1, 0, 0, 4}, 0, 0),
    detail::mirrorMap({0, 0, 0, 0, 1, 2, 0, 0}, 0, 0), detail::mirrorMap({0, 0, 0, 0, 1, 2, 0, 0}, 0, 2),
    detail::mirrorMap({0, 0, 0, 0, 1, 0, 0, 0}, 0, 4), detail::mirrorMap({0, 0, 0, 0, 0, 0, 0, 0}, 2, 4),
    detail::mirrorMap({0, 0, 0, 0, 1, 0, 0, 0}, 0, 2), detail::mirrorMap({0, 0, 0, 0, 0, 0, 0, 0}, 0, 0),
};
inline constexpr int kManMiCount = static_cast<int>(manMiMaps.size());

constexpr const ManualMirrorMap& manualMap(int number) { return manMiMaps[number - 1]; }

}  // namespace riff
