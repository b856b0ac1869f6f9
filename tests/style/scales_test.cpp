/*
 * Checks the scale table: every scale is a strictly rising list of pitches that starts at 52 and
 * repeats its first octave twice, and each key leads back to its own ScaleId. Two scales are also
 * compared note by note, which catches wrong intervals that the structural checks would accept.
 */
#include "style/scales.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace riff {
namespace {

TEST(ScaleTable, EveryScaleSpansThreeOctavesFromTheRoot) {
  struct Case {
    ScaleId id;
    int tot;
    int highest;
  };
  const Case cases[] = {
      {ScaleId::minPent, 15, 86},    {ScaleId::blues, 18, 86},     {ScaleId::natMin, 21, 86},
      {ScaleId::harmMin, 21, 87},    {ScaleId::phry, 21, 86},      {ScaleId::phryDom, 21, 86},
      {ScaleId::dim7, 12, 85},       {ScaleId::chromatic, 36, 87}, {ScaleId::pentAdd9, 18, 86},
      {ScaleId::natMinb5, 24, 86},   {ScaleId::fDim7, 15, 86},     {ScaleId::darkInt, 24, 87},
      {ScaleId::chromNoMaj, 33, 87},
  };
  // Adding a scale without a row here stops the build.
  static_assert(std::size(cases) == kScaleCount);
  for (const Case& c : cases) {
    const auto list = scale(c.id).list();
    SCOPED_TRACE(std::string(scaleKey(c.id)));
    EXPECT_EQ(scale(c.id).tot, c.tot);
    EXPECT_EQ(list.front(), 52);
    EXPECT_EQ(list.back(), c.highest);
    // Searching for a neighbour that is greater or equal finds repeated pitches as well as falling
    // ones.
    EXPECT_TRUE(std::adjacent_find(list.begin(), list.end(), std::greater_equal<>()) == list.end());
    // The second and third octaves repeat the first, 12 and 24 semitones up.
    const int perOctave = c.tot / 3;
    // For minPent, 15 / 3 = 5, so list[5] = 64 and list[10] = 76 must lie above list[0] = 52.
    for (int i = 0; i < perOctave; ++i) {
      EXPECT_EQ(list[i + perOctave], list[i] + 12);
      EXPECT_EQ(list[i + 2 * perOctave], list[i] + 24);
    }
  }
}

TEST(ScaleTable, SpellsTheTelledScalesAndFindsKeys) {
  const auto minPent = scale(ScaleId::minPent).list();
  EXPECT_EQ(std::vector<int>(minPent.begin(), minPent.end()),
            (std::vector<int>{52, 55, 57, 59, 62, 64, 67, 69, 71, 74, 76, 79, 81, 83, 86}));
  const auto dim7 = scale(ScaleId::dim7).list();
  EXPECT_EQ(std::vector<int>(dim7.begin(), dim7.end()),
            (std::vector<int>{52, 55, 58, 61, 64, 67, 70, 73, 76, 79, 82, 85}));
  EXPECT_EQ(scale(ScaleId::natMinb5).name, "Nat minor + b5");
  // Ties the order of scaleArc to the ScaleId values.
  for (int i = 0; i < kScaleCount; ++i) {
    EXPECT_EQ(scaleFromKey(scaleArc[i].key), static_cast<ScaleId>(i));
  }
  EXPECT_FALSE(scaleFromKey("lydian").has_value());
}

}  // namespace
}  // namespace riff
